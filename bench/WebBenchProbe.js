// Runs in every new document of a page web_bench measures, before the page's own scripts: the
// times of the first frame that shows the painted grid and of the frame that shows each press,
// as bench/WebBench.cpp describes them, taken alike for the program's pages and the bare page.
(() => {
  const bench = { presses: [] };
  Object.defineProperty(window, '__rasterlineBench', { value: bench });

  // The colour the page's canvas holds under a point of the viewport, or -1 off the canvas.
  const colourAt = (x, y) => {
    const canvas = document.querySelector('canvas');
    if (!canvas) return -1;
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

  const nextFrameDone = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
  }));
  // The time the first frame from now on was done that Test() holds after; -1 past Deadline.
  const firstFrameShowing = async (test, deadline) => {
    for (;;) {
      const done = await nextFrameDone();
      if (test()) return done;
      if (performance.now() > deadline) return -1;
    }
  };

  bench.loaded = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const state = document.documentElement?.dataset.ready;
      if (state === 'false') resolve({ ready: -1, shown: -1 });
      if (state !== 'true') return;
      observer.disconnect();
      const ready = performance.now();
      firstFrameShowing(gridShown, ready + 20000).then((shown) => resolve({ ready, shown }));
    });
    observer.observe(document,
                     { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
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
