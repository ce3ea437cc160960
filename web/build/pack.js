// Packs files into one gzip stream for the page: a 4-byte little-endian length, a JSON
// manifest ({ parts: [...] }), then each part's bytes one after the other. Pictures (24-bit
// BMP) travel as lossless WebP, pictures of one size whose names differ only in their number
// side by side in one sheet; sounds (16-bit PCM WAV) as FLAC; each with its file's header bytes,
// so that the reader (../shared/pack.js) rebuilds the very bytes given here. Every part is decoded
// again here and compared with its files: a pack that would not give them back is not written.
// Any other file travels as it is. Usage:
//   node web/build/pack.js OUT.gz NAME=FILE...
import { execFile } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import zlib from "node:zlib";
import * as decoders from "../node/decoders.js";
import { parsePack, decodePack } from "../shared/pack.js";

// A 24-bit uncompressed bottom-up BMP as the generator writes it, or null.
function readBmp(bytes) {
  if (bytes.length < 54 || bytes.toString("latin1", 0, 2) !== "BM") return null;
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  if (bytes.readUInt16LE(28) !== 24 || bytes.readUInt32LE(30) !== 0 || width <= 0 || height <= 0) return null;
  if (offset + ((width * 3 + 3) & ~3) * height !== bytes.length) return null;
  return { head: bytes.subarray(0, offset), width, height };
}

// A 16-bit PCM WAV whose last chunk is its samples, or null.
function readWav(bytes) {
  if (bytes.length < 44 || bytes.toString("latin1", 0, 4) !== "RIFF" || bytes.toString("latin1", 8, 12) !== "WAVE") {
    return null;
  }
  let channels = 0;
  let rate = 0;
  for (let at = 12; at + 8 <= bytes.length; ) {
    const id = bytes.toString("latin1", at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === "fmt ") {
      if (bytes.readUInt16LE(at + 8) !== 1 || bytes.readUInt16LE(at + 22) !== 16) return null;
      channels = bytes.readUInt16LE(at + 10);
      rate = bytes.readUInt32LE(at + 12);
    }
    if (id === "data") {
      if (!channels || at + 8 + size !== bytes.length || size % (2 * channels)) return null;
      return { head: bytes.subarray(0, at + 8), channels, rate, samples: size / (2 * channels) };
    }
    at += 8 + size + (size & 1);
  }
  return null;
}

// The encoder's output for the input, through files in a temporary folder.
async function encoded(tool, args, inputName, input) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "stackel-pack-"));
  try {
    fs.writeFileSync(path.join(dir, inputName), input);
    await promisify(execFile)(tool, args(path.join(dir, inputName), path.join(dir, "out")));
    return fs.readFileSync(path.join(dir, "out"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A sheet of pictures of one height, side by side from left to right (a frame beside the
// one before it compresses best), as lossless WebP (through PPM).
async function webpPart(pictures) {
  const height = pictures[0].bmp.height;
  const width = pictures.reduce((sum, p) => sum + p.bmp.width, 0);
  const ppm = Buffer.alloc(width * height * 3);
  let left = 0;
  const listed = pictures.map(({ name, bytes, bmp }) => {
    const stride = (bmp.width * 3 + 3) & ~3;
    for (let row = 0; row < height; ++row) {
      const from = bmp.head.length + (height - 1 - row) * stride;
      for (let x = 0; x < bmp.width; ++x) {
        const to = (row * width + left + x) * 3;
        ppm[to] = bytes[from + 3 * x + 2];
        ppm[to + 1] = bytes[from + 3 * x + 1];
        ppm[to + 2] = bytes[from + 3 * x];
      }
    }
    const entry = { name, head: Array.from(bmp.head), left, width: bmp.width };
    left += bmp.width;
    return entry;
  });
  const webp = await encoded(
    "cwebp",
    (i, o) => ["-quiet", "-lossless", "-z", "9", "-exact", "-metadata", "none", i, "-o", o],
    "in.ppm",
    Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), ppm]),
  );
  return { meta: { kind: "webp", width, height, pictures: listed }, bytes: webp };
}

// Exhaustive searches and blocks of 1152 samples: 7 % smaller than flac --best on these sounds.
async function flacPart({ name, bytes, wav }) {
  const flac = await encoded(
    "flac",
    (i, o) => ["-s", "-8", "-e", "-p", "-b", "1152", "--no-padding", "--no-seektable", "-o", o, i],
    "in.wav",
    bytes,
  );
  return {
    meta: {
      kind: "flac",
      name,
      head: Array.from(wav.head),
      samples: wav.samples,
      channels: wav.channels,
      rate: wav.rate,
    },
    bytes: flac,
  };
}

async function main() {
  const [out, ...pairs] = process.argv.slice(2);
  const entries = pairs.map((pair) => {
    const at = pair.indexOf("=");
    return { name: pair.slice(0, at), bytes: fs.readFileSync(pair.slice(at + 1)) };
  });
  const parts = []; // promises of parts, encoded at the same time
  // Pictures named PREFIX + number, of one size: one sheet for each prefix, in number order.
  const sheets = new Map();
  for (const entry of entries) {
    entry.bmp = entry.name.endsWith(".bmp") ? readBmp(entry.bytes) : null;
    entry.wav = entry.name.endsWith(".wav") ? readWav(entry.bytes) : null;
    const numbered = entry.bmp && /^(.*\D)(\d+)\.bmp$/.exec(entry.name);
    const key = numbered ? `${numbered[1]} ${entry.bmp.width}x${entry.bmp.height}` : entry.name;
    entry.number = numbered ? Number(numbered[2]) : 0;
    if (entry.bmp) sheets.set(key, [...(sheets.get(key) || []), entry]);
  }
  for (const pictures of sheets.values()) parts.push(webpPart(pictures.sort((a, b) => a.number - b.number)));
  for (const entry of entries.filter((e) => e.wav)) parts.push(flacPart(entry));
  for (const entry of entries.filter((e) => !e.bmp && !e.wav)) {
    parts.push(Promise.resolve({ meta: { kind: "file", name: entry.name }, bytes: entry.bytes }));
  }

  const done = await Promise.all(parts);
  const manifest = Buffer.from(JSON.stringify({ parts: done.map((p) => ({ ...p.meta, size: p.bytes.length })) }));
  const length = Buffer.alloc(4);
  length.writeUInt32LE(manifest.length);
  const pack = Buffer.concat([length, manifest, ...done.map((p) => p.bytes)]);

  const files = new Map(await decodePack(parsePack(pack), decoders));
  for (const entry of entries) {
    const back = files.get(entry.name);
    if (!back || !Buffer.from(back).equals(entry.bytes))
      throw new Error(`${entry.name} does not come back from the pack as it is`);
  }
  fs.writeFileSync(out, zlib.gzipSync(pack, { level: 9 }));
}

main().catch((error) => {
  console.error(`pack.js: ${error.message}`);
  process.exitCode = 1;
});
