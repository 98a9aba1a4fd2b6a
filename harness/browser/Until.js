// A function that waits in the page: it resolves with the first value the condition it is given
// returns that is not falsy, trying it at once and then every few milliseconds. A promise that
// value is is awaited in turn.
(condition) => new Promise((resolve) => {
  const check = () => {
    const value = condition();
    if (value) resolve(value);
    else setTimeout(check, 5);
  };
  check();
})
