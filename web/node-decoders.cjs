// The pack's decoders under node, which has no createImageBitmap or decodeAudioData: the
// reference decoders of the formats, Debian's dwebp (webp) and flac, both lossless, so that
// node and the page unpack the same bytes. Each output is bounded by the size it must have.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

// Runs a decoder on the bytes; gives its standard output, at most `expected` bytes of it.
function decode(program, args, input, expected) {
  try {
    return execFileSync(program, args, { input, maxBuffer: expected, stdio: ["pipe", "pipe", "ignore"] });
  } catch (error) {
    if (error.code === "ENOENT") throw new Error(`${program} is not installed (Debian's ${program === "dwebp" ? "webp" : "flac"})`);
    throw new Error(`${program} cannot decode a part (${error.code || `status ${error.status}`})`);
  }
}

// RGBA bytes of a lossless WebP, as a PAM on standard output (dwebp reads files only).
function picture(bytes, width, height) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "stackel-webp-"));
  try {
    const input = path.join(dir, "in.webp");
    fs.writeFileSync(input, bytes);
    const pam = decode("dwebp", ["-quiet", "-pam", input, "-o", "-"], null, width * height * 4 + 256);
    const end = pam.indexOf("ENDHDR\n");
    const header = pam.subarray(0, Math.max(end, 0)).toString("latin1");
    if (end < 0 || !header.includes(`WIDTH ${width}\n`) || !header.includes(`HEIGHT ${height}\n`)) {
      throw new Error("a picture does not decode to its size");
    }
    return new Uint8Array(pam.subarray(end + "ENDHDR\n".length));  // a copy of its own, aligned for words
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// 16-bit samples of a FLAC stream, interleaved.
function sound(bytes, samples, channels) {
  const raw = decode("flac", ["-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=signed", "-"],
                     bytes, samples * channels * 2 + 1);
  return new Int16Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + (raw.length & ~1)));
}

module.exports = { picture, sound };
