// The sound as the page starts it and as it is heard: the AudioContext made at the cover's
// click (browsers allow it only after a user gesture), its worklet's module loading from
// then on, and muting (M and the Sound control), which silences what is heard only.
import { page } from "./state.js";

const soundButton = document.getElementById("sound");

export const sound = {
  audio: null,
  worklet: null, // the worklet module's loading, started with the AudioContext
  muted: false,
  hear: () => {}, // the gain to the speakers follows muting (sound-output.js)
};

export function openAudio() {
  if (!sound.audio) {
    try {
      // The playback latency wakes the audio thread less often (the worklet queues anyway).
      sound.audio = new AudioContext({ sampleRate: 44100, latencyHint: "playback" });
      sound.worklet = sound.audio.audioWorklet.addModule(new URL("sound-worklet.js", import.meta.url));
    } catch (error) {
      sound.audio = null;
      page.errors.push(`no sound: ${error}`);
    }
  }
  if (sound.audio) sound.audio.resume();
}

export function setMuted(on) {
  sound.muted = on;
  page.muted = on;
  soundButton.textContent = on ? "Sound off" : "Sound on";
  soundButton.setAttribute("aria-pressed", String(!on));
  sound.hear(!on);
}
soundButton.addEventListener("click", () => setMuted(!sound.muted));
