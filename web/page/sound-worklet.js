// The page's sound output, on the audio rendering thread: plays the blocks of stereo samples
// the page sends (a pair of Float32Arrays, left and right), keeping a few of them queued and
// asking for the next by a message each time one is taken. Silence where none has come yet.
"use strict";

const kQueuedBlocks = 3; // blocks queued or asked for: about 140 ms at 2048 frames

class StackelSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.at = 0; // frames of the first block already played
    this.asked = 0;
    this.port.onmessage = (event) => {
      this.asked -= 1;
      this.queue.push(event.data);
    };
    this.ask();
  }

  ask() {
    while (this.queue.length + this.asked < kQueuedBlocks) {
      this.asked += 1;
      this.port.postMessage(null);
    }
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let written = 0;
    while (written < left.length && this.queue.length > 0) {
      const [blockLeft, blockRight] = this.queue[0];
      const count = Math.min(left.length - written, blockLeft.length - this.at);
      left.set(blockLeft.subarray(this.at, this.at + count), written);
      right.set(blockRight.subarray(this.at, this.at + count), written);
      written += count;
      this.at += count;
      if (this.at === blockLeft.length) {
        this.queue.shift();
        this.at = 0;
      }
    }
    left.fill(0, written);
    right.fill(0, written);
    this.ask();
    return true;
  }
}

registerProcessor("stackel-sound", StackelSound);
