// The imports of the module "page", which WebPage.mjs meets when it runs the program, named here
// for Emscripten's link alone: it stops at any function the program calls and it cannot find,
// unless a library of its own names it. Nothing runs these.
mergeInto(LibraryManager.library, {
  show: function () {},
  setTitle: function () {},
  place: function () {},
  present: function () {},
  fill: function () {},
  setCapture: function () {},
  releaseCapture: function () {},
  colors: function () {},
  requestFrame: function () {},
  setTimer: function () {},
  stop: function () {},
});
