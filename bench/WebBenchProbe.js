// Runs in every new document of a page web_bench measures, before the page's own scripts: the
// times of the first frame that shows the painted grid and of the frame that shows each press,
// as bench/WebBench.cpp describes them, taken alike for the program's pages and the bare page
// from the canvas's pixels alone, whatever the page says of itself.
(() => {
  const bench = { presses: [] };
  Object.defineProperty(window, '__rasterlineBench', { value: bench });

  // The colour the page's canvas holds under a point of the viewport, or -1 off the canvas.
  const colourAt = (x, y) => {
    const canvas = document.querySelector('canvas');
    if (!canvas || !canvas.width || !canvas.height) return -1;
    const box = canvas.getBoundingClientRect();
    const cx = Math.floor((x - box.left) * canvas.width / box.width);
    const cy = Math.floor((y - box.top) * canvas.height / box.height);
    if (!(cx >= 0 && cy >= 0 && cx < canvas.width && cy < canvas.height)) return -1;
    const [r, g, b] = canvas.getContext('2d').getImageData(cx, cy, 1, 1).data;
    return (r << 16) | (g << 8) | b;
  };
  // The image at (16, 16): the outline of its first and last cells, white inside them.
  const gridShown = () => colourAt(16.5, 16.5) === 0 && colourAt(17.5, 17.5) === 0xffffff &&
                          colourAt(515.5, 515.5) === 0 && colourAt(514.5, 514.5) === 0xffffff;

  // Which frame first shows what a watch looks for. A frame shows what the canvas holds when
  // its paint begins, after its animation callbacks and resize observations. The canvas is
  // read as a frame begins, before any of the page's callbacks, and once it is done; what
  // shows only then was drawn by the page's callbacks of that frame, where it had any, and so
  // is that frame's, or else after its paint, and so the next frame's. (Reading it after each
  // of the page's callbacks would tell it exactly, but made a press cost 1.5 ms more.) A frame
  // counts as done when a task queued from its animation callbacks runs: Chromium runs those
  // callbacks, then the frame's style, layout and paint in one task, so that task runs once
  // the frame's picture has gone to the compositor. The next frame is asked for only then:
  // asked for at once, it kept Chromium from running that task before the frame after, and a
  // press waited a frame for nothing.
  const watches = new Set();
  let calledBack = null;
  const note = () => { calledBack = document.timeline.currentTime; };
  const animate = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => animate((time) => {
    try { callback(time); } finally { note(); }
  });
  const Observer = window.ResizeObserver;
  window.ResizeObserver = class extends Observer {
    constructor(callback) {
      super((entries, observer) => {
        try { callback(entries, observer); } finally { note(); }
      });
    }
  };
  // Only while a watch waits, so that an idle page stays idle, as a person's press finds it.
  let running = false;
  const nextFrame = () => animate((time) => {
    for (const watch of watches)
      if (watch.shownIn === undefined && watch.test()) watch.shownIn = time;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const done = performance.now();
      for (const watch of watches) {
        if (watch.shownIn === undefined && watch.test())
          watch.shownIn = calledBack === time ? time : time + 0.001;
        if (watch.shownIn <= time || done > watch.deadline) {
          watches.delete(watch);
          watch.resolve(watch.shownIn <= time ? done : -1);
        }
      }
      running = watches.size > 0;
      if (running) nextFrame();
    };
    channel.port2.postMessage(null);
  });
  // The time the first frame from now on was done that shows what Test looks for; -1 past
  // Deadline.
  const firstFrameShowing = (test, deadline) => new Promise((resolve) => {
    watches.add({ test, deadline, resolve });
    if (!running) nextFrame();
    running = true;
  });

  // Load: to the first frame that shows the grid. The page's own mark of being ready is told
  // beside it; a page that says it failed ends the wait.
  let ready = -1;
  bench.loaded = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const state = document.documentElement?.dataset.ready;
      if (state === 'false') resolve({ ready: -1, shown: -1 });
      if (state === 'true' && ready < 0) ready = performance.now();
    });
    observer.observe(document,
                     { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
    firstFrameShowing(gridShown, 20000).then((shown) => {
      observer.disconnect();
      resolve({ ready, shown });
    });
  });

  addEventListener('pointerdown', (e) => {
    const shown = () => colourAt(e.clientX, e.clientY) === 0;
    bench.presses.push(firstFrameShowing(shown, e.timeStamp + 5000)
                           .then((done) => done < 0 ? -1 : done - e.timeStamp));
  }, { capture: true });
  // The milliseconds from the press of the given number, counted from 0, to its frame.
  bench.press = (index) => new Promise((resolve) => {
    const wait = () => index < bench.presses.length ? resolve(bench.presses[index])
                                                    : setTimeout(wait, 1);
    wait();
  });
})()
