// The pack's decoders under node (the runner's, and the build's check of the pack), which has
// no createImageBitmap or decodeAudioData: the reference decoders of the formats, Debian's
// dwebp (webp) and flac, both lossless, so that node and the page unpack the same bytes. Each output is bounded by the size it must have.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// Runs a decoder on the bytes; gives its standard output, at most `expected` bytes of it.
function decode(program, args, input, expected) {
  try {
    return execFileSync(program, args, { input, maxBuffer: expected, stdio: ["pipe", "pipe", "ignore"] });
  } catch (error) {
    if (error.code === "ENOENT")
      throw new Error(`${program} is not installed (Debian's ${program === "dwebp" ? "webp" : "flac"})`);
    throw new Error(`${program} cannot decode a part (${error.code || `status ${error.status}`})`);
  }
}

// RGBA bytes of a lossless WebP, through a PAM file (dwebp reads and writes files), read past
// its header straight into one buffer of their size.
export function picture(bytes, width, height) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "stackel-webp-"));
  try {
    const input = path.join(dir, "in.webp");
    const output = path.join(dir, "out.pam");
    fs.writeFileSync(input, bytes);
    decode("dwebp", ["-quiet", "-pam", input, "-o", output], null, 1024);
    const rgba = new Uint8Array(width * height * 4);
    const fd = fs.openSync(output, "r");
    try {
      const head = Buffer.alloc(256);
      const headLength = fs.readSync(fd, head, 0, head.length, 0);
      const text = head.subarray(0, headLength).toString("latin1");
      const end = text.indexOf("ENDHDR\n");
      const size = fs.fstatSync(fd).size;
      if (
        end < 0 ||
        !text.startsWith(`P7\nWIDTH ${width}\nHEIGHT ${height}\nDEPTH 4\n`) ||
        size !== end + "ENDHDR\n".length + rgba.length
      ) {
        throw new Error("a picture does not decode to its size");
      }
      fs.readSync(fd, rgba, 0, rgba.length, end + "ENDHDR\n".length);
    } finally {
      fs.closeSync(fd);
    }
    return rgba;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// 16-bit samples of a FLAC stream, interleaved.
export function sound(bytes, samples, channels) {
  const raw = decode(
    "flac",
    ["-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=signed", "-"],
    bytes,
    samples * channels * 2 + 1,
  );
  return new Int16Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + (raw.length & ~1)));
}

// Each decoder runs to its end before the next: one part's pixels at a time in memory.
export const oneAtATime = true;
