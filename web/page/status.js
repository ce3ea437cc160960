// The line beside the buttons while the demo runs: the title screen's seconds left, at the
// rate the flips are coming, and how to end the demo; then what to do in the scene; or what
// is true now when that is something else (paused, the step view, the goodbye: words.js).
import { page, showStatus, touchScreen } from "./state.js";
import { newRun as newWords, statusNow } from "./words.js";

const endsIt = touchScreen ? "the Space bar button ends the demo" : "the space bar ends the demo";
let rateMark = { flip: 0, ms: 0 };
let flipsPerSecond = 60;

export function newRun() {
  rateMark = { flip: 0, ms: 0 };
  newWords();
}

export function flipShown(flip, now) {
  if (now - rateMark.ms >= 1000) {
    if (rateMark.ms > 0 && flip > rateMark.flip) flipsPerSecond = ((flip - rateMark.flip) * 1000) / (now - rateMark.ms);
    rateMark = { flip, ms: now };
  }
  const { titleFlips } = page.facts;
  showStatus(
    statusNow(
      flip < titleFlips
        ? `Title screen, ${Math.ceil((titleFlips - flip) / flipsPerSecond)} s left; ${endsIt}.`
        : `${touchScreen ? "Tap" : "Click"} her blue bikini bottoms; ${endsIt}.`,
    ),
  );
}
