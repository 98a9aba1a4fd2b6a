// The rest of the page's module, after the module that runs the program: it runs the program
// the page's first script compiled, tells that script it ran, and once the grid shows, names
// the canvas for assistive technology and keeps the site for the next visit.
rasterlinePage.ran = true;

// Once the program runs, the site is kept for the next visit, with or without a network. A
// page the service worker served may be a release behind: it asks for a newer one only now,
// beside the running program, never before it. A newer release the worker finds is cached
// whole, and its worker then takes over; this page loads again from it if nothing has been
// pressed yet, and otherwise leaves it for the next visit.
const keepTheSite = () => {
  const workers = navigator.serviceWorker;
  if (!workers || document.getElementById('program')) return;
  const served = Boolean(workers.controller);
  let pressed = false;
  addEventListener('pointerdown', () => { pressed = true; }, { capture: true, once: true });
  workers.addEventListener('controllerchange', () => {
    if (served && !pressed) location.reload();
  });
  workers.register('service-worker.js')
    .then((registration) => served && navigator.onLine && registration.update())
    .catch(() => {});
};

// Kept once the window shows the grid: what a test waits for, besides data-ready.
window.pageReady = start(rasterlinePage.program).then(() => {
  clearTimeout(rasterlinePage.waiting);
  document.getElementById('note')?.remove();
  const canvas = document.querySelector('canvas');
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', 'Grid of 50 by 50 cells: press one cell, then another, ' +
                                    'to mark the cells of the straight line between them');
  // The page's main landmark holds the window.
  const main = document.querySelector('main');
  if (main && canvas.parentElement !== main) main.append(canvas);
  keepTheSite();
}, (error) => {
  rasterlinePage.stop(rasterlinePage.reason);
  throw error;
});
