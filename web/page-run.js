// What only a running demo needs, fetched by page.js at the cover's click: the sound, the
// program's mixer block by block played by an AudioWorklet (sound-worklet.js) off the main
// thread, and the status line's count-down. The worklet keeps a few blocks queued and asks
// for the next as it plays one; the mix is made here, in the program's memory, when the page
// is free between two frames. Muting silences the output only: the mixer is asked for every
// block as before.
"use strict";
window.stackelPageRun = ({ page, statusLine, touchScreen, kSoundBlock, input, canvas, fullScreen, toggleFullScreen,
                           setMuted, sound }) => {
  let soundNode = null;
  let output = null;    // the gain between the worklet and the speakers: 0 when muted
  let soundStarts = 0;  // a stop while the worklet still loads cancels that start
  page.heard = () => (output ? output.gain.value : null);

  async function startSound(rate, module) {
    const { audio, worklet } = sound();
    if (!audio) return;
    if (audio.sampleRate !== rate) page.errors.push(`sound runs at ${audio.sampleRate} Hz, not ${rate}`);
    const start = ++soundStarts;
    await worklet;
    if (start !== soundStarts) return;
    const node = new AudioWorkletNode(audio, "stackel-sound", { numberOfInputs: 0, outputChannelCount: [2] });
    node.port.onmessage = () => {
      const left = new Float32Array(kSoundBlock);
      const right = new Float32Array(kSoundBlock);
      const at = soundNode === node ? module._stackel_web_mix(kSoundBlock) : 0;
      page.audioBlocks += 1;
      if (at) {
        const samples = module.HEAP16.subarray(at >> 1, (at >> 1) + kSoundBlock * 2);
        let peak = page.audioPeak;
        for (let i = 0; i < kSoundBlock; ++i) {
          const l = samples[2 * i];
          const r = samples[2 * i + 1];
          left[i] = l / 32768;
          right[i] = r / 32768;
          peak = Math.max(peak, Math.abs(l), Math.abs(r));
        }
        page.audioPeak = peak;
      }
      node.port.postMessage([left, right], [left.buffer, right.buffer]);
    };
    output = audio.createGain();
    output.gain.value = sound().muted ? 0 : 1;
    node.connect(output).connect(audio.destination);
    soundNode = node;
  }
  function stopSound() {
    soundStarts += 1;
    if (soundNode) {
      soundNode.port.onmessage = null;
      soundNode.disconnect();
    }
    if (output) output.disconnect();
    soundNode = null;
    output = null;
  }

  // The line beside the buttons: the title screen's seconds left, at the rate the flips are
  // coming, and how to end the demo; then what to do in the scene.
  const kTitleFlips = 1200;  // the title screen's flips, kSplashFrames in src/render/title_screens.cpp
  const endsIt = touchScreen ? "the Space bar button ends the demo" : "the space bar ends the demo";
  let rateMark = { flip: 0, ms: 0 };
  let flipsPerSecond = 60;
  function showStatus(flip, now) {
    if (now - rateMark.ms >= 1000) {
      if (rateMark.ms > 0 && flip > rateMark.flip) flipsPerSecond = ((flip - rateMark.flip) * 1000) / (now - rateMark.ms);
      rateMark = { flip, ms: now };
    }
    const text = flip < kTitleFlips
      ? `Title screen, ${Math.ceil((kTitleFlips - flip) / flipsPerSecond)} s left; ${endsIt}.`
      : `${touchScreen ? "Tap" : "Click"} her blue bikini bottoms; ${endsIt}.`;
    if (statusLine.textContent !== text) statusLine.textContent = text;
  }

  // --- Input: the desktop's key codes, clicks in 640 x 480 picture pixels.
  // < 0: no character (step_view.h)
  const kNamedKeys = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27, ArrowRight: -39, ArrowLeft: -37, Home: -36, End: -35 };
  const plainKey = (event) => !event.altKey && !event.ctrlKey && !event.metaKey;
  window.addEventListener("keydown", (event) => {
    // M turns what is heard off and on; Escape leaves full screen. Both keys still reach the
    // program, which ignores them.
    if ((event.key === "m" || event.key === "M") && plainKey(event) && !event.repeat) setMuted(!sound().muted);
    if (event.key === "Escape" && fullScreen.element()) fullScreen.exit();
    if (page.state !== "running") return;
    if (event.key === "Enter" && event.altKey) {
      if (!event.repeat) toggleFullScreen();
      event.preventDefault();
      return;
    }
    let code = kNamedKeys[event.key] || 0;
    const printable = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    if (!code && printable >= 32 && printable <= 126 && plainKey(event)) code = printable;
    if (!code) return;
    input.push({ kind: "key", code });
    event.preventDefault();
  });
  // A left click, or a tap on a touch screen.
  canvas.addEventListener("pointerdown", (event) => {
    if (page.state !== "running" || event.button !== 0) return;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) * 640) / box.width);
    const y = Math.floor(((event.clientY - box.top) * 480) / box.height);
    if (x >= 0 && x < 640 && y >= 0 && y < 480) input.push({ kind: "click", x, y });
    event.preventDefault();
  });
  // The controls that press a key: the space bar, and the learner's views' X, E, P, N, S, H, C.
  for (const button of document.querySelectorAll("button[data-key]")) {
    button.addEventListener("click", () => {
      if (page.state === "running") input.push({ kind: "key", code: button.dataset.key.charCodeAt(0) });
    });
  }

  // The next refresh; a hidden tab has none: a timer stands in, and one hidden while waiting
  // is let go at once.
  let waitingForRefresh = null;
  function nextRefresh() {
    return new Promise((resolve) => {
      if (document.hidden) {
        setTimeout(resolve, 250);
        return;
      }
      waitingForRefresh = resolve;
      requestAnimationFrame(() => {
        if (waitingForRefresh === resolve) {
          waitingForRefresh = null;
          resolve();
        }
      });
    });
  }
  document.addEventListener("visibilitychange", () => {
    if (document.hidden && waitingForRefresh) {
      const resolve = waitingForRefresh;
      waitingForRefresh = null;
      resolve();
    }
  });

  return {
    nextRefresh,
    startSound,
    stopSound,
    showStatus,
    hear: (on) => {
      if (output) output.gain.value = on ? 1 : 0;
    },
    newRun: () => {
      rateMark = { flip: 0, ms: 0 };
    },
  };
};
