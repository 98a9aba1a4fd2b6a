// The visual viewport's size and its place in the layout viewport, then the canvas's box, all in
// CSS pixels of the layout viewport.
(() => {
  const view = visualViewport, canvas = document.querySelector('canvas').getBoundingClientRect();
  return [view.width, view.height, view.offsetLeft, view.offsetTop, canvas.left, canvas.top,
          canvas.width, canvas.height];
})()
