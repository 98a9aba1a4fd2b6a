// Resolves once the document has loaded and the module has either shown its window
// (data-ready "true") or stopped ("false", its message on the page), or after a few seconds,
// well within the time a command may take, with neither. A document that has not replaced the
// one before it yet has neither, and is waited out too.
new Promise((resolve) => {
  const deadline = performance.now() + 5000;
  const check = () => {
    const state = document.readyState === 'complete' ? document.documentElement.dataset.ready
                                                     : undefined;
    if (state === 'true' || state === 'false') resolve(state);
    else if (performance.now() > deadline) resolve('not ready: ' + document.readyState);
    else setTimeout(check, 5);
  };
  check();
})
