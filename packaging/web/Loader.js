// The page's first script. Plain old JavaScript, which any browser runs: one too old for the
// page's module runs none of it and is told so, once the page has been read, rather than shown
// nothing. It compiles the program at once, while the rest of the page is read: the one-file
// page's from the Base64 before this script, the site's fetched from beside the page, which its
// head has already asked for.
var rasterlinePage = (function () {
  var page = {
    sentences: {
      old: 'This browser is too old for rasterline: use Chromium 95, Firefox 100, Safari 15.2 or a later one.',
      noWasm: 'This browser does not run WebAssembly, which rasterline needs: turn it on, or use another browser.',
      policy: 'The host of this page forbids WebAssembly, which rasterline needs: its content security policy must allow \'wasm-unsafe-eval\'.',
      disk: 'rasterline cannot load its program from a folder on a disk: open rasterline.html instead, or serve the folder from a web server.',
      network: 'rasterline could not load its program: check the network connection and reload the page.',
      damaged: 'The copy of rasterline kept on this device is damaged: reload the page once with a network connection to fetch it again.',
      stopped: 'rasterline stopped before it could show its grid: reload the page to try again.'
    },
    // Why the start failed, where that is known: the program passes on only the text of an error.
    reason: 'stopped',
    // The page's one paragraph, in the system's font.
    say: function (text) {
      var note = document.getElementById('note');
      if (!note) {
        note = document.createElement('p');
        note.id = 'note';
        note.setAttribute('role', 'status');
      }
      note.textContent = text;
      document.body.appendChild(note);
    },
    stop: function (reason) {
      clearTimeout(page.waiting);
      document.documentElement.setAttribute('data-ready', 'false');
      document.body.textContent = '';
      page.say(page.sentences[reason]);
    }
  };

  // Said only once loading takes a while: on a fast network the grid comes first, and no text is
  // laid out before it, which would cost the page its first use of a font.
  page.waiting = setTimeout(function () {
    page.say('Loading rasterline\u2026');
  }, 500);
  // The page's module tells it ran. One that could not be fetched is a network's fault, or a
  // disk's, whose page may load no module beside it.
  var moduleMissing = null;
  document.addEventListener('error', function (event) {
    var element = event.target;
    if (element && element.localName === 'script' && element.type === 'module')
      moduleMissing = location.protocol === 'file:' ? 'disk' : 'network';
  }, true);
  document.addEventListener('DOMContentLoaded', function () {
    if (!page.ran) page.stop(moduleMissing || 'old');
  });
  if (typeof Promise !== 'function') return page;

  var failure = function (why, error) {
    page.reason = why;
    return error instanceof Error ? error : new Error(error);
  };
  // The program's own address beside the site's page, which names its release.
  var address = '@PROGRAM_ADDRESS@';
  var embedded = document.getElementById('program');
  var notLoaded = location.protocol === 'file:' ? 'disk' : 'network';
  var workers = navigator.serviceWorker;
  var kept = !embedded && !!(workers && workers.controller);

  // Compiled on the main thread, from the bytes the page's head asked for first: a few
  // milliseconds sooner than compiling them off it, or as they stream in.
  var compiled = function (bytes) {
    return new WebAssembly.Module(bytes);
  };
  // A page opened from a disk may fetch no file at all, not even one beside it.
  var fetched = function () {
    return fetch(address).then(function (response) {
      if (!response.ok) throw new Error(address + ': ' + response.status);
      return response.arrayBuffer();
    }).catch(function (error) {
      throw failure(notLoaded, error);
    });
  };
  // The worker that kept the site fetches its release again, each file checked, in place of
  // what it kept, and tells whether it has.
  var fetchedAgain = function () {
    return new Promise(function (resolve) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function (event) {
        resolve(event.data === 'kept');
      };
      workers.controller.postMessage('fetch again', [channel.port2]);
      setTimeout(resolve, 30000, false);
    });
  };

  var load = function () {
    if (typeof WebAssembly !== 'object') throw failure('noWasm', 'no WebAssembly');
    // A function with a try block: the program throws and catches C++ exceptions with
    // WebAssembly's own, which a browser before Chromium 95, Firefox 100 or Safari 15.2 lacks.
    var probe = new Uint8Array(
      [0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0, 10, 7, 1, 5, 0, 6, 64, 11, 11]);
    if (!WebAssembly.validate(probe)) throw failure('old', 'no WebAssembly exception handling');
    // A valid module that cannot be compiled is one that a content security policy forbids.
    try {
      new WebAssembly.Module(probe);
    } catch (error) {
      throw failure('policy', error);
    }
    if (embedded) {
      var text = embedded.textContent;
      return compiled(typeof Uint8Array.fromBase64 === 'function' ? Uint8Array.fromBase64(text)
        : Uint8Array.from(atob(text), function (c) { return c.charCodeAt(0); }));
    }
    if (!kept) return fetched().then(compiled);
    // The release the worker kept, which once checked may since have been damaged on the
    // device: a program that does not load is fetched again, and failing that, the page says
    // it needs the network once.
    return fetched().then(compiled).catch(function () {
      return fetchedAgain().then(function (again) {
        if (!again) throw failure('damaged', 'the kept program is damaged');
        return fetched().then(compiled);
      });
    });
  };
  // The program, once compiled; a failure is the module's to hear of, once it awaits it.
  page.program = new Promise(function (resolve) {
    resolve(load());
  });
  page.program.catch(function () {});
  return page;
})();
