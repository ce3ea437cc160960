// Loading, all in parallel and off the main thread where the browser allows: the WebAssembly
// compiled while it streams in (a host sends it compressed with Content-Encoding), the pack
// un-gzipped as it arrives, its pictures and sounds decoded by the browser's own decoders
// into the program's BMP and WAV bytes (../shared/pack.js).
import { PackError, packLimits, parsePack, decodePack } from "../shared/pack.js";

async function fetched(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
  return response;
}

export async function compileProgram(url) {
  try {
    const response = await fetched(url);
    if (response.headers.get("Content-Type") === "application/wasm")
      return await WebAssembly.compileStreaming(response);
    return await WebAssembly.compile(await response.arrayBuffer());
  } catch (error) {
    throw new Error(`${url}: ${error.message}`);
  }
}

// The bytes of a gzip file, un-gzipped (unless the host did it already) up to `limit` bytes,
// so that a gzip bomb stops there.
export async function fetchGzip(url, limit) {
  const response = await fetched(url);
  const reader = response.body.getReader();
  const first = await reader.read();
  const head = first.value || new Uint8Array(0);
  let body = new ReadableStream({
    start: (controller) => (first.done ? controller.close() : controller.enqueue(head)),
    async pull(controller) {
      const { done, value } = await reader.read();
      if (done) controller.close();
      else controller.enqueue(value);
    },
    cancel: (why) => reader.cancel(why),
  });
  if (head[0] === 0x1f && head[1] === 0x8b) body = body.pipeThrough(new DecompressionStream("gzip"));
  const unpacked = body.getReader();
  const chunks = [];
  let length = 0;
  for (;;) {
    let step;
    try {
      step = await unpacked.read();
    } catch (error) {
      throw new PackError(`not a whole gzip stream (${error.message})`);
    }
    if (step.done) break;
    length += step.value.length;
    if (length > limit) {
      unpacked.cancel();
      throw new PackError(`unpacks to more than ${limit} bytes`);
    }
    chunks.push(step.value);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

const browserDecoders = {
  async picture(bytes, width, height) {
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/webp" }), {
      colorSpaceConversion: "none",
      premultiplyAlpha: "none",
    });
    if (bitmap.width !== width || bitmap.height !== height)
      throw new PackError("a picture does not decode to its size");
    const context = new OffscreenCanvas(width, height).getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return context.getImageData(0, 0, width, height).data;
  },
  // At the sound's own rate, so that nothing is resampled. Browsers give a 16-bit sample s
  // as s / 32768, or (Chromium) a positive one as s / 32767: the scale that makes the
  // positive samples whole is the one this browser used.
  async sound(bytes, samples, channels, rate) {
    const context = new OfflineAudioContext(channels, Math.max(samples, 1), rate);
    const buffer = await context.decodeAudioData(bytes.slice().buffer);
    if (buffer.numberOfChannels !== channels || buffer.length !== samples || buffer.sampleRate !== rate) {
      throw new PackError("a sound does not decode to its length");
    }
    const data = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c));
    let miss32767 = 0;
    let miss32768 = 0;
    for (const channel of data) {
      for (const f of channel) {
        if (f <= 0) continue;
        miss32767 = Math.max(miss32767, Math.abs(f * 32767 - Math.round(f * 32767)));
        miss32768 = Math.max(miss32768, Math.abs(f * 32768 - Math.round(f * 32768)));
      }
    }
    const positive = miss32768 <= miss32767 ? 32768 : 32767;
    const out = new Int16Array(samples * channels);
    data.forEach((channel, c) => {
      for (let i = 0; i < samples; ++i)
        out[i * channels + c] = Math.round(channel[i] * (channel[i] < 0 ? 32768 : positive));
    });
    return out;
  },
};

// The pack's files, checked and decoded: [[name, bytes]].
export async function readPack(url) {
  try {
    return await decodePack(parsePack(await fetchGzip(url, packLimits.packed)), browserDecoders);
  } catch (error) {
    throw new Error(`${url}: ${error.message}`);
  }
}
