// The visual viewport's offset and the client area's rectangle, the element the canvas lies on,
// in CSS pixels of the layout viewport; the device pixels a CSS pixel of the screen covers (a
// pinch zoom's scale among them), the device pixel ratio, and the layout viewport's size as the
// browser counts it, in whole CSS pixels.
(() => {
  const view = visualViewport;
  const client = document.querySelector('canvas').parentElement.getBoundingClientRect();
  return [view.offsetLeft, view.offsetTop, client.left, client.top, client.width, client.height,
          devicePixelRatio * view.scale, devicePixelRatio, document.documentElement.clientWidth,
          document.documentElement.clientHeight];
})()
