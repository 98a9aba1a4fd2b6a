// Paints blocks of known colours and records the pointer events the canvas receives, for the
// browser drivers' own tests. TestPage.cpp holds the same picture.

const canvas = document.getElementById("surface");
const blockColours = ["#ff0000", "#00ff00", "#0000ff", "#ffff00",
                      "#00ffff", "#ff00ff", "#000000", "#ffffff"];

// Eight blocks of 50 x 50 CSS pixels in two rows, and below them a strip 20 CSS pixels high
// whose device pixels alternate black and white column by column: a screenshot taken at a
// lower resolution and scaled up cannot show that strip.
function paint() {
  const ratio = window.devicePixelRatio;
  canvas.width = Math.round(200 * ratio);
  canvas.height = Math.round(120 * ratio);
  const g = canvas.getContext("2d");
  const block = 50 * ratio;
  blockColours.forEach((colour, i) => {
    g.fillStyle = colour;
    g.fillRect((i % 4) * block, Math.floor(i / 4) * block, block, block);
  });
  for (let x = 0; x < canvas.width; ++x) {
    g.fillStyle = x % 2 ? "#ffffff" : "#000000";
    g.fillRect(x, 100 * ratio, 1, 20 * ratio);
  }
}
paint();
matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener("change", paint);

const recorded = [];
let waiting = [];
function record(e) {
  recorded.push({
    type: e.type, x: e.clientX, y: e.clientY, button: e.button, buttons: e.buttons,
    pointerType: e.pointerType ?? null, trusted: e.isTrusted, detail: e.detail,
    shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey, meta: e.metaKey,
  });
  waiting = waiting.filter(w => !w());
}

for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel",
                    "gotpointercapture", "lostpointercapture", "mousedown", "dblclick"])
  canvas.addEventListener(type, record);
// Holding the capture is what lets a drag leave the canvas and still be the canvas's.
canvas.addEventListener("pointerdown", e => canvas.setPointerCapture(e.pointerId));
canvas.addEventListener("contextmenu", e => e.preventDefault());

// Resolves with the events recorded so far once there are Count of the given type (of any type
// without one), so a test need not guess how long the browser takes to deliver them.
window.waitForEvents = (count, type) => new Promise((resolve, reject) => {
  const enough = () => recorded.filter(e => !type || e.type === type).length >= count;
  const check = () => {
    if (!enough()) return false;
    resolve(recorded.slice());
    return true;
  };
  if (check()) return;
  waiting.push(check);
  setTimeout(() => reject(new Error(`only ${JSON.stringify(recorded)}`)), 5000);
});
window.recordedEvents = () => recorded.slice();
window.pageReady = true;
