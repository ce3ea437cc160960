// What a running demo takes from the visitor: keys as the desktop's codes (those without a
// character as the program names them), a left click or a tap on the canvas in 640 x 480
// picture pixels, and the controls that press a key. M turns what is heard off and on and
// Escape leaves full screen, both keys still reaching the program, which ignores them.
import { canvas, fullScreen } from "./screen.js";
import { setMuted, sound } from "./sound.js";
import { input, page } from "./state.js";

const plainKey = (event) => !event.altKey && !event.ctrlKey && !event.metaKey;

// A control with the focus takes its own keys: the space bar and Enter press it (not the
// goodbye), and Tab moves the focus on. Every other key reaches the program wherever the
// focus is, the picture included.
const takesOwnKeys = (event) =>
  event.key === "Tab" || ((event.key === " " || event.key === "Enter") && event.target.closest?.("button, a"));

window.addEventListener("keydown", (event) => {
  if (takesOwnKeys(event)) return;
  if ((event.key === "m" || event.key === "M") && plainKey(event) && !event.repeat) setMuted(!sound.muted);
  if (event.key === "Escape" && fullScreen.element()) fullScreen.exit();
  if (page.state !== "running") return;
  if (event.key === "Enter" && event.altKey) {
    if (!event.repeat) fullScreen.toggle();
    event.preventDefault();
    return;
  }
  let code = page.facts.keys[event.key] || 0;
  const printable = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
  if (!code && printable >= 32 && printable <= 126 && plainKey(event)) code = printable;
  if (!code) return;
  input.push({ kind: "key", code });
  event.preventDefault();
});

// A left click, or a tap on a touch screen; it gives the picture the focus. While the
// picture is zoomed a finger pans it, so there a tap is the click event that comes only
// when the finger did not move.
function clickAt(event) {
  if (page.state !== "running" || event.button !== 0) return;
  canvas.focus({ preventScroll: true });
  const box = canvas.getBoundingClientRect();
  const x = Math.floor(((event.clientX - box.left) * 640) / box.width);
  const y = Math.floor(((event.clientY - box.top) * 480) / box.height);
  if (x >= 0 && x < 640 && y >= 0 && y < 480) input.push({ kind: "click", x, y });
  event.preventDefault();
}
canvas.addEventListener("pointerdown", (event) => {
  if (!document.body.classList.contains("zoomed") || event.pointerType === "mouse") clickAt(event);
});
canvas.addEventListener("click", (event) => {
  if (document.body.classList.contains("zoomed") && event.pointerType !== "mouse") clickAt(event);
});

// The controls that press a key: the space bar, the learner's views' X, E, P, N, S, H, C and
// the step view's , and .
for (const button of document.querySelectorAll("button[data-key]")) {
  button.addEventListener("click", () => {
    if (page.state === "running") input.push({ kind: "key", code: button.dataset.key.charCodeAt(0) });
  });
}
