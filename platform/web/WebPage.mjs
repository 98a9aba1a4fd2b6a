// The page's half of the web window system: the page is the window of the one form a module
// shows, a canvas covering the viewport its client area. It forwards each event the module
// names, and a measure of the canvas and the viewport once it is shown and whenever they change,
// as one record in the module's memory laid out as the module says (WebTranslate.h), and does
// what the module asks (Module.page): show the canvas, put pixels on it or fill a part of it
// with one colour, take or release the pointer capture, read a system colour, stop. What an
// event means is the module's to decide.
//
// start runs a module made by Emscripten's factory createModule. Its promise resolves once the
// window is shown, and the root element gets data-ready="true"; should the module stop before,
// it rejects with what the module printed, and data-ready is "false", as it is after a stop.
export async function start(createModule) {
  const root = document.documentElement;
  const canvas = document.createElement('canvas');
  let context = null;
  const listening = new AbortController(), signal = listening.signal;
  const errors = [];
  let shown = false;
  // Views of the module's memory, made again once it has grown into a new buffer.
  let record = null, picture = null, forward = null;
  const say = (message) => { root.dataset.ready = 'false'; document.body.textContent = message; };

  const module = {
    page: {
      show(address, fields, words, events) {
        shown = true;
        canvas.style.cssText =
          'position: fixed; left: 0; top: 0; width: 100%; height: 100%; display: block;' +
          ' touch-action: pinch-zoom; user-select: none; -webkit-user-select: none;' +
          ' -webkit-touch-callout: none; image-rendering: pixelated';
        document.body.append(canvas);
        context = canvas.getContext('2d', { alpha: false });
        forward = (e) => {
          if (record?.buffer !== module.HEAPU8.buffer)
            record = new Float64Array(module.HEAPU8.buffer, address, fields.length);
          fields.forEach((name, i) => {
            const value = e[name];
            record[i] = value === undefined ? -1
                      : typeof value === 'string' ? words.indexOf(value) : Number(value);
          });
          if (module._WebEvent()) e.preventDefault();
        };
        // The window hears the events: some browsers send the pointermove of a chord to the
        // element under the pointer rather than to the one holding the capture.
        for (const type of words.slice(0, events))
          addEventListener(type, forward, { capture: true, signal });
        listen();
        // Measured at once, so that the module paints the first picture before the browser
        // shows a frame: the observer tells the canvas's device pixels only with that frame,
        // and the module paints again then where they are not what it took them to be.
        const area = canvas.getBoundingClientRect();
        box = { css: { inlineSize: area.width, blockSize: area.height } };
        measure();
      },
      setTitle: (text) => { document.title = text; },
      // The picture is the module's own memory, seen without a copy. A canvas of a new size
      // starts blank: the module, whose picture has a new size then too, shows all of it.
      present(address, width, height, x, y, w, h) {
        const buffer = module.HEAPU8.buffer;
        if (picture?.data.buffer !== buffer || picture.data.byteOffset !== address ||
            picture.width !== width || picture.height !== height)
          picture = new ImageData(new Uint8ClampedArray(buffer, address, width * height * 4),
                                  width, height);
        fit(width, height);
        context.putImageData(picture, 0, 0, x, y, w, h);
      },
      fill(width, height, x, y, w, h, pixel) {
        fit(width, height);
        context.fillStyle = `rgb(${pixel & 255}, ${(pixel >> 8) & 255}, ${(pixel >> 16) & 255})`;
        context.fillRect(x, y, w, h);
      },
      setCapture(pointer) {
        try { canvas.setPointerCapture(pointer); } catch { /* The pointer is already up. */ }
      },
      releaseCapture(pointer) {
        if (canvas.hasPointerCapture(pointer)) canvas.releasePointerCapture(pointer);
      },
      color(name) {
        const probe = root.appendChild(document.createElement('span'));
        probe.style.color = name;
        const [r, g, b] = getComputedStyle(probe).color.match(/\d+/g).map(Number);
        probe.remove();
        return (r << 16) | (g << 8) | b;
      },
      stop() {
        listening.abort();
        shown = false;
        say(errors.join('\n') || 'the program stopped');
      },
    },
    print: (line) => console.log(line),
    printErr: (line) => { errors.push(line); console.error(line); },
  };

  const fit = (width, height) => {
    if (canvas.width !== width || canvas.height !== height)
      [canvas.width, canvas.height] = [width, height];
  };

  // The canvas's size in CSS pixels and, where the browser tells it, in device pixels; the
  // viewport's in the whole CSS pixels the browser counts it in, which a pinch zoom leaves be.
  let box = null;
  const measure = () => forward({
    type: 'measure', devicePixelRatio, cssWidth: box.css.inlineSize, cssHeight: box.css.blockSize,
    deviceWidth: box.device?.inlineSize, deviceHeight: box.device?.blockSize,
    viewportWidth: root.clientWidth, viewportHeight: root.clientHeight,
  });
  const listen = () => {
    const observer = new ResizeObserver(([entry]) => {
      box = { css: entry.contentBoxSize[0], device: entry.devicePixelContentBoxSize?.[0] };
      measure();
    });
    try { observer.observe(canvas, { box: 'device-pixel-content-box' }); } catch {
      observer.observe(canvas);
    }
    signal.addEventListener('abort', () => observer.disconnect());
    // A zoom or a move to a screen of another density changes the ratio.
    const followRatio = () => matchMedia(`(resolution: ${devicePixelRatio}dppx)`)
      .addEventListener('change', () => { if (box) measure(); followRatio(); },
                        { once: true, signal });
    followRatio();
  };

  try {
    await createModule(module);
  } catch (error) {
    errors.push(String(error));
  }
  if (!shown) {
    const message = errors.join('\n') || 'the program stopped before it showed its window';
    say(message);
    throw new Error(message);
  }
  root.dataset.ready = 'true';
}
