// The visual viewport's offset and the canvas's rectangle in CSS pixels of the layout viewport,
// the device pixels a CSS pixel of the screen covers (a pinch zoom's scale among them), the
// device pixel ratio, and the layout viewport's size as the browser counts it, in whole CSS
// pixels.
(() => {
  const view = visualViewport, canvas = document.querySelector('canvas').getBoundingClientRect();
  return [view.offsetLeft, view.offsetTop, canvas.left, canvas.top, canvas.width, canvas.height,
          devicePixelRatio * view.scale, devicePixelRatio, document.documentElement.clientWidth,
          document.documentElement.clientHeight];
})()
