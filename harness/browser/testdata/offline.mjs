// Registers the service worker that keeps this page for loads without the network, and tells
// the test when the worker controls the page.
navigator.serviceWorker.register("offline-worker.js");
window.controlled = new Promise(resolve => {
  if (navigator.serviceWorker.controller) resolve("controlled");
  navigator.serviceWorker.addEventListener("controllerchange", () => resolve("controlled"));
});
