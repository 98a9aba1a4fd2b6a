// The page's half of the web window system, and the program's runtime in the browser: the page
// is the window of the one form the program shows, an element covering the viewport its client
// area, in the face's colour, with a canvas on it that shows the part the form's controls take.
// It forwards each event the program names, a measure of the client area and the viewport once
// it is shown and whenever they or the ratio change, and a word when its colours change, as one
// record in the program's memory laid out as the program says (WebTranslate.h), and does what
// the program asks through its imports (page): show the client area, put pixels on it, take or
// release the pointer capture, read the system colours, call it back after a frame or a while,
// stop. What an event means is the program's to decide. The C library's few needs of its host,
// its output and a larger memory among them, are met here too.
//
// start runs the program, a WebAssembly module compiled by Emscripten, once Program has given
// it compiled. The root element gets data-ready="true" once the first picture is on the canvas,
// so that the next frame the browser shows holds the grid; the promise resolves once the window
// is shown. Should the program stop before, it rejects with what the program printed, and
// data-ready is "false", as it is after a stop. Marks named rasterline-... time the start.
export async function start(program) {
  const root = document.documentElement;
  // The client area is the page's main landmark where it has one, so that the canvas lies in
  // it.
  const client = document.querySelector('main') ?? document.createElement('div');
  const canvas = document.createElement('canvas');
  let context = null;
  const listening = new AbortController(), signal = listening.signal;
  const errors = [];
  let shown = false, painted = false;
  let exports = null, memory = null;
  // Views of the program's memory, made again once it has grown into a new buffer.
  let record = null, picture = null, forward = null;
  const bytes = () => new Uint8Array(memory.buffer);
  const decoder = new TextDecoder();
  const text = (address) => {
    const heap = bytes();
    return decoder.decode(heap.subarray(address, heap.indexOf(0, address)));
  };
  const say = (message) => { root.dataset.ready = 'false'; document.body.textContent = message; };

  // What the program writes to its standard output and error, a line at a time.
  const print = (line) => console.log(line);
  const printErr = (line) => { errors.push(line); console.error(line); };
  const pending = [[], [], []];
  const write = (file, from, length) => {
    const heap = bytes(), line = pending[file] ?? pending[2];
    for (let i = from; i < from + length; ++i) {
      if (heap[i] !== 10) {
        line.push(heap[i]);
        continue;
      }
      (file === 1 ? print : printErr)(decoder.decode(new Uint8Array(line)));
      line.length = 0;
    }
  };

  // The face's colour as the client area shows it, behind the canvas.
  let face = '';

  const page = {
    show(address, fieldList, wordList, events) {
      performance.mark('rasterline-show');
      shown = true;
      const fields = text(fieldList).split(' '), words = text(wordList).split(' ');
      // A finger pans a page zoomed in and two pinch it, as the browser does; a double tap
      // zooms nothing, for two taps on a cell are two presses.
      client.style.cssText =
        'position: fixed; left: 0; top: 0; width: 100%; height: 100%; overflow: hidden;' +
        ' touch-action: manipulation; user-select: none; -webkit-user-select: none;' +
        ' -webkit-touch-callout: none';
      canvas.style.cssText =
        'position: absolute; left: 0; top: 0; display: block; image-rendering: pixelated';
      [canvas.width, canvas.height] = [0, 0];
      client.append(canvas);
      if (!client.isConnected) document.body.append(client);
      context = canvas.getContext('2d', { alpha: false });
      forward = (e) => {
        if (record?.buffer !== memory.buffer)
          record = new Float64Array(memory.buffer, address, fields.length);
        fields.forEach((name, i) => {
          const value = e[name];
          record[i] = value === undefined ? -1
                    : typeof value === 'string' ? words.indexOf(value) : Number(value);
        });
        if (exports.WebEvent()) e.preventDefault?.();
      };
      // The window hears the events: some browsers send the pointermove of a chord to the
      // element under the pointer rather than to the one holding the capture.
      for (const type of words.slice(0, events))
        addEventListener(type, forward, { capture: true, signal });
      listen();
      // Measured at once, so that the program paints the first picture before the browser
      // shows a frame.
      measure();
    },
    setTitle: (address) => { document.title = text(address); },
    // The canvas, at the client area's top-left corner, of the device pixels and CSS size the
    // program gives it, the client area's where a CSS length is negative; placed, it is clear.
    place(columns, rows, cssWidth, cssHeight) {
      [canvas.width, canvas.height] = [columns, rows];
      const length = (css) => (css < 0 ? '100%' : `${css}px`);
      Object.assign(canvas.style, { width: length(cssWidth), height: length(cssHeight) });
    },
    // The picture is the program's own memory, seen without a copy.
    present(address, pictureLeft, pictureTop, width, height, left, top, right, bottom) {
      if (picture?.data.buffer !== memory.buffer || picture.data.byteOffset !== address ||
          picture.width !== width || picture.height !== height)
        picture = new ImageData(new Uint8ClampedArray(memory.buffer, address, width * height * 4),
                                width, height);
      context.putImageData(picture, pictureLeft, pictureTop, left - pictureLeft, top - pictureTop,
                           right - left, bottom - top);
      if (!painted) {
        painted = true;
        performance.mark('rasterline-painted');
        root.dataset.ready = 'true';
      }
    },
    // The face is one colour, which the client area shows wherever the canvas does not lie.
    fill(left, top, right, bottom, color) {
      const style = `#${(color >>> 0).toString(16).padStart(6, '0')}`;
      const r = Math.min(right, canvas.width), b = Math.min(bottom, canvas.height);
      if (left < r && top < b) {
        context.fillStyle = style;
        context.fillRect(left, top, r - left, b - top);
      }
      if (face !== style) client.style.backgroundColor = face = style;
    },
    setCapture(pointer) {
      try { client.setPointerCapture(pointer); } catch { /* The pointer is already up. */ }
    },
    releaseCapture(pointer) {
      if (client.hasPointerCapture(pointer)) client.releasePointerCapture(pointer);
    },
    // The system colours ButtonFace and CanvasText, as 0xRRGGBB each, at Out, as they are and not
    // as forced colours would force a span's colours.
    colors(out) {
      const probe = root.appendChild(document.createElement('span'));
      probe.style.cssText =
        'color: ButtonFace; background-color: CanvasText; forced-color-adjust: none';
      const style = getComputedStyle(probe);
      const rgb = (css) => {
        const [r, g, b] = css.match(/\d+/g).map(Number);
        return (r << 16) | (g << 8) | b;
      };
      new Uint32Array(memory.buffer, out, 2).set([rgb(style.color), rgb(style.backgroundColor)]);
      probe.remove();
    },
    requestFrame: () => requestAnimationFrame(() => exports.WebFrameDue()),
    setTimer: (milliseconds) => setTimeout(() => exports.WebTimerDue(), milliseconds),
    stop() {
      listening.abort();
      shown = false;
      say(errors.join('\n') || 'the program stopped');
    },
  };

  // The client area's size in CSS pixels, and where the browser tells it, in device pixels; the
  // viewport's in the whole CSS pixels the browser counts it in, which a pinch zoom leaves be.
  // A zoom changes the CSS size and the ratio but not the device pixels, and a move to a screen
  // of another density may change only the device pixels: each is followed, and the CSS size is
  // read as it is now.
  let device = null;
  const measure = () => {
    const area = client.getBoundingClientRect();
    forward({
      type: 'measure', devicePixelRatio, cssWidth: area.width, cssHeight: area.height,
      deviceWidth: device?.inlineSize, deviceHeight: device?.blockSize,
      viewportWidth: root.clientWidth, viewportHeight: root.clientHeight,
    });
  };
  const listen = () => {
    const sized = new ResizeObserver(() => measure());
    sized.observe(client);
    const devicePixels = new ResizeObserver(([entry]) => {
      device = entry.devicePixelContentBoxSize?.[0];
      measure();
    });
    try { devicePixels.observe(client, { box: 'device-pixel-content-box' }); } catch {
      // A browser that cannot tell the device pixels leaves them to the program.
    }
    signal.addEventListener('abort', () => { sized.disconnect(); devicePixels.disconnect(); });
    // A zoom or a move to a screen of another density changes the ratio.
    const followRatio = () => matchMedia(`(resolution: ${devicePixelRatio}dppx)`)
      .addEventListener('change', () => { measure(); followRatio(); }, { once: true, signal });
    followRatio();
    // The colours the system gives follow the colour scheme, forced colours and the contrast.
    for (const query of ['(prefers-color-scheme: dark)', '(forced-colors: active)',
                         '(prefers-contrast: more)', '(prefers-contrast: less)'])
      matchMedia(query).addEventListener('change', () => forward({ type: 'colors' }), { signal });
  };

  // What Emscripten's C library asks of its host, as its own runtime would answer it for a
  // program that uses no files: output, a larger memory, large copies, and an abort.
  const system = {
    env: {
      abort: () => { throw new WebAssembly.RuntimeError('the program aborted'); },
      emscripten_memcpy_big: (to, from, length) => { bytes().copyWithin(to, from, from + length); },
      // Grown by a fifth at least, so that a program that grows its memory often seldom asks;
      // where the browser cannot give that much, by what was asked for.
      emscripten_resize_heap(size) {
        const have = memory.buffer.byteLength, least = size >>> 0;
        const growTo = (bytes) => {
          try {
            memory.grow(Math.ceil((bytes - have) / 65536));  // In pages of 64 KiB.
            return true;
          } catch {
            return false;
          }
        };
        return growTo(Math.min(Math.max(least, have * 1.2), 2 ** 31)) || growTo(least) ? 1 : 0;
      },
      // The upper half of a 64-bit result, which only a seek gives and nothing reads.
      setTempRet0: () => {},
    },
    wasi_snapshot_preview1: {
      fd_write(file, vectors, count, written) {
        const words = new Uint32Array(memory.buffer);
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const [from, length] = words.subarray((vectors >> 2) + 2 * i, (vectors >> 2) + 2 * i + 2);
          write(file, from, length);
          total += length;
        }
        words[written >> 2] = total;
        return 0;
      },
      fd_close: () => 0,
      fd_seek: () => 0,
    },
  };

  try {
    const compiled = await program;
    performance.mark('rasterline-compiled');
    const instance = await WebAssembly.instantiate(compiled, { page, ...system });
    performance.mark('rasterline-instantiated');
    exports = instance.exports;
    memory = exports.memory;
    exports.__wasm_call_ctors();
    performance.mark('rasterline-constructed');
    // main returns once the window is shown, and the program lives on in its memory for the
    // page's events; had it failed, it said why and stopped the page.
    exports.main(0, 0);
  } catch (error) {
    errors.push(String(error));
  }
  if (!shown) {
    const message = errors.join('\n') || 'the program stopped before it showed its window';
    say(message);
    throw new Error(message);
  }
  root.dataset.ready = 'true';
  performance.mark('rasterline-started');
}
