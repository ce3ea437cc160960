// The sound of a running demo: the program's mixer block by block, played by an AudioWorklet
// (sound-worklet.js) off the main thread. The worklet keeps a few blocks queued and asks for
// the next as it plays one; the mix is made here, in the program's memory, when the page is
// free between two frames. Muting silences the output only: the mixer is asked for every
// block as before.
import { sound } from "./sound.js";
import { page } from "./state.js";

const kSoundBlock = 2048; // frames per block of the mix the worklet plays

let soundNode = null;
let output = null; // the gain between the worklet and the speakers: 0 when muted
let soundStarts = 0; // a stop while the worklet still loads cancels that start
page.heard = () => (output ? output.gain.value : null);
sound.hear = (on) => {
  if (output) output.gain.value = on ? 1 : 0;
};

export async function startSound(rate, module) {
  const { audio, worklet } = sound;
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
  output.gain.value = sound.muted ? 0 : 1;
  node.connect(output).connect(audio.destination);
  soundNode = node;
}

export function stopSound() {
  soundStarts += 1;
  if (soundNode) {
    soundNode.port.onmessage = null;
    soundNode.disconnect();
  }
  if (output) output.disconnect();
  soundNode = null;
  output = null;
}
