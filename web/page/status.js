// The line beside the buttons while the demo runs: the title screen's seconds left, at the
// rate the flips are coming, and how to end the demo; then what to do in the scene; or what
// is true now when that is something else (paused, the step view, the goodbye: words.js).
import { page, showStatus, touchScreen } from "./state.js";
import { announce, newRun as newWords, statusNow } from "./words.js";

const endsIt = touchScreen ? "the Space bar button ends the demo" : "the space bar ends the demo";
let rateMark = { flip: 0, ms: 0 };
let flipsPerSecond = 60;

export function newRun() {
  rateMark = { flip: 0, ms: 0 };
  newWords();
  if (page.replaying) announce(`Replaying ${page.replaying}.`);
}

export function flipShown(flip, now) {
  if (now - rateMark.ms >= 1000) {
    if (rateMark.ms > 0 && flip > rateMark.flip) flipsPerSecond = ((flip - rateMark.flip) * 1000) / (now - rateMark.ms);
    rateMark = { flip, ms: now };
  }
  const { titleFlips } = page.facts;
  if (page.notice && now < page.notice.until) return;
  let usual = `${touchScreen ? "Tap" : "Click"} her blue bikini bottoms; ${endsIt}.`;
  if (page.replaying) usual = `Replaying ${page.replaying}`;
  else if (flip < titleFlips)
    usual = `Title screen, ${Math.ceil((titleFlips - flip) / flipsPerSecond)} s left; ${endsIt}.`;
  showStatus(statusNow(usual));
}
