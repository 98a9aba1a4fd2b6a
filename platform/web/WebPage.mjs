// The page's half of the web window system: the page is the window of the one form a module
// shows, and its canvas, covering the viewport, is the client area. The module asks it for
// what a window system does (Module.page below) and hears from it what happened, through the
// module's exports (_Web...). What the events mean is the module's to decide: this only passes
// them on and shows the module's pixels.

// The bit in a pointer event's buttons of each button number.
const ButtonBits = [1, 4, 2, 8, 16, 32];

// Starts a module made by Emscripten's factory createModule on this page. The promise resolves
// once the window shows its first picture, when the page's root element also gets
// data-ready="true"; should the module stop before that, it rejects with what the module
// printed, and data-ready is "false".
export async function start(createModule) {
  const root = document.documentElement;
  const canvas = document.createElement('canvas');
  const context = canvas.getContext('2d', { alpha: false });
  const errors = [];
  // The module's picture as the canvas takes it, and where it lies in the module's memory.
  let picture = null;
  let pictureAddress = 0;
  let pointer = -1;
  let shown = false;

  const module = {
    page: {
      show() {
        shown = true;
        canvas.style.cssText =
          'position: fixed; left: 0; top: 0; width: 100%; height: 100%; display: block;' +
          ' touch-action: none; user-select: none; -webkit-user-select: none;' +
          ' -webkit-touch-callout: none; image-rendering: pixelated';
        document.body.append(canvas);
        listen();
        measure();
      },
      setTitle(text) {
        document.title = text;
      },
      setWidth(width) {
        let viewport = document.querySelector('meta[name="viewport"]');
        if (!viewport) {
          viewport = document.createElement('meta');
          viewport.name = 'viewport';
          document.head.append(viewport);
        }
        viewport.content = `width=${width}`;
      },
      requestPaint() {
        requestAnimationFrame(() => module._WebPaint());
      },
      // The picture is the module's own memory, seen without a copy; the view is made again
      // when that memory has grown, which puts it into a new buffer, or the picture moved.
      // Only the part that changed is put: the canvas holds the rest already.
      present(buffer, address, width, height, x, y, w, h) {
        if (!picture || picture.data.buffer !== buffer || pictureAddress !== address ||
            picture.width !== width || picture.height !== height) {
          picture = new ImageData(new Uint8ClampedArray(buffer, address, width * height * 4),
                                  width, height);
          pictureAddress = address;
        }
        context.putImageData(picture, 0, 0, x, y, w, h);
      },
      setCapture() {
        try {
          canvas.setPointerCapture(pointer);
        } catch {
          // The pointer is no longer down: there is nothing left to capture.
        }
      },
      releaseCapture() {
        if (pointer >= 0 && canvas.hasPointerCapture(pointer))
          canvas.releasePointerCapture(pointer);
      },
      color(name) {
        const probe = document.createElement('span');
        probe.style.color = name;
        root.append(probe);
        const [r, g, b] = getComputedStyle(probe).color.match(/\d+/g).map(Number);
        probe.remove();
        return (r << 16) | (g << 8) | b;
      },
    },
    print: (line) => console.log(line),
    printErr: (line) => {
      errors.push(line);
      console.error(line);
    },
  };

  // Device pixels per CSS pixel. A small screen zooms the page out to show the form's width,
  // and then a CSS pixel covers fewer of them than devicePixelRatio says.
  const ratio = () => devicePixelRatio * (window.visualViewport?.scale ?? 1);
  // The canvas's size in CSS pixels and in device pixels. Where the browser does not report
  // the device pixels it covers, they are worked out from the ratio.
  const resize = (width, height, deviceWidth, deviceHeight) => {
    if (canvas.width !== deviceWidth || canvas.height !== deviceHeight) {
      canvas.width = deviceWidth;
      canvas.height = deviceHeight;
    }
    module._WebResize(width, height, deviceWidth, deviceHeight, ratio());
  };
  const measure = () => {
    const { width, height } = canvas.getBoundingClientRect();
    resize(width, height, Math.round(width * ratio()), Math.round(height * ratio()));
  };

  const press = (e, clicks) => module._WebPress(e.button, e.buttons, e.shiftKey, e.ctrlKey,
                                                e.altKey, clicks, e.clientX, e.clientY);
  const release = (e) => module._WebRelease(e.button, e.buttons, e.shiftKey, e.ctrlKey,
                                            e.altKey, e.clientX, e.clientY);
  // A mouse press comes as a pointer event, and at once after it the mousedown that carries its
  // click count: the press waits for that, or, should it not come, for the next event.
  let held = null;
  const deliverHeld = (clicks) => {
    const e = held;
    held = null;
    if (e) press(e, clicks);
  };

  // Presses, releases, touches and pen taps. A button pressed or let go while another is held
  // comes as a pointermove with that button, whose bit in buttons tells which of the two it is.
  // The window is where these are heard: some browsers send the pointermove of such a chord to
  // the element under the pointer rather than the one holding the capture.
  const buttonChanged = (e) => {
    deliverHeld(1);
    if (e.pointerType !== 'mouse') {
      // A touch or a pen tap is a press of the main button; other fingers do nothing.
      if (!e.isPrimary) return;
      if (e.type === 'pointerdown') {
        // No mouse events are made up after it, which would press a second time.
        e.preventDefault();
        pointer = e.pointerId;
        module._WebPress(0, 1, e.shiftKey, e.ctrlKey, e.altKey, 1, e.clientX, e.clientY);
      } else if (e.type === 'pointerup') {
        module._WebRelease(0, 0, e.shiftKey, e.ctrlKey, e.altKey, e.clientX, e.clientY);
      }
      return;
    }
    const pressed = e.type === 'pointerdown' ||
                    (e.type === 'pointermove' && e.buttons & ButtonBits[e.button]);
    if (pressed) {
      pointer = e.pointerId;
      held = e;
      setTimeout(() => deliverHeld(1));
    } else {
      release(e);
    }
  };

  const listen = () => {
    const options = { capture: true };
    addEventListener('pointerdown', buttonChanged, options);
    addEventListener('pointerup', buttonChanged, options);
    addEventListener('pointermove', (e) => {
      if (e.button !== -1) buttonChanged(e);
    }, options);
    addEventListener('mousedown', (e) => {
      // No text selection, no focus moving and no autoscroll on the middle button.
      e.preventDefault();
      if (held && held.button === e.button) deliverHeld(e.detail);
    }, options);
    addEventListener('contextmenu', (e) => e.preventDefault(), options);
    canvas.addEventListener('lostpointercapture', () => module._WebCaptureLost());
    // A browser may drop a canvas's pixels, to save memory while the page is hidden; the
    // module's picture is whole, and is put back whole.
    canvas.addEventListener('contextrestored', () => {
      if (!picture) return;
      const { width, height } = picture;
      module.page.present(module.HEAPU8.buffer, pictureAddress, width, height, 0, 0, width, height);
    });

    // A browser zoom or a move to a screen of another density changes the ratio; the browser
    // then also reports the device pixels the canvas covers, exactly.
    const followRatio = () => {
      matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', () => {
        measure();
        followRatio();
      }, { once: true });
    };
    followRatio();
    window.visualViewport?.addEventListener('resize', measure);
    // Neither a zoomed-out page nor Chromium's device emulation is in the device pixels that
    // the browser reports for the canvas: a figure that does not fit the ratio is worked out
    // from the ratio instead.
    const fits = (css, device) => Math.abs(css * ratio() - device) < 1;
    const observer = new ResizeObserver(([entry]) => {
      const css = entry.contentBoxSize[0];
      const device = entry.devicePixelContentBoxSize?.[0];
      if (device && fits(css.inlineSize, device.inlineSize) &&
          fits(css.blockSize, device.blockSize))
        resize(css.inlineSize, css.blockSize, device.inlineSize, device.blockSize);
      else
        measure();
    });
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch {
      observer.observe(canvas);
    }
  };

  try {
    await createModule(module);
  } catch (error) {
    errors.push(String(error));
  }
  root.dataset.ready = String(shown);
  if (!shown) {
    const message = errors.join('\n') || 'the program stopped before it showed its window';
    document.body.textContent = message;
    throw new Error(message);
  }
}
