// The pack (web/build/pack.js makes it), as the page, the node runner and the build read it:
// checked against its manifest and its bounds, then decoded by the host's decoders into the
// files the program opens.

// What a pack may hold, checked before anything is allocated for it: a damaged or hostile
// pack ends with a message instead of taking the memory it claims.
export const packLimits = {
  packed: 16 * 1024 * 1024, // the pack's bytes once un-gzipped (the site's is under 1 MB)
  manifest: 256 * 1024, // its manifest
  unpacked: 64 * 1024 * 1024, // all the files it unpacks to together (today about 9 MB)
  side: 16383, // a picture's width or height, WebP's own limit
};

// A pack's damage, reported with the pack's name in front.
export class PackError extends Error {}

const kPackNamePattern = /^[A-Za-z0-9_-][A-Za-z0-9_.-]*(\/[A-Za-z0-9_-][A-Za-z0-9_.-]*)*$/;

// A file's header as the manifest gives it: a short list of byte values.
const kMaxHead = 1024;
const isHead = (head) =>
  Array.isArray(head) && head.length <= kMaxHead && head.every((b) => Number.isInteger(b) && b >= 0 && b <= 255);

// The bytes of one row of a 24-bit bottom-up BMP, padded to four bytes.
const bmpStride = (width) => (width * 3 + 3) & ~3;

const ascii = (bytes, from, to) => String.fromCharCode(...bytes.subarray(from, to));

// The size a lossless WebP's own header gives (what its decoder allocates), or null.
function webpSize(bytes) {
  if (bytes.length < 25 || ascii(bytes, 0, 4) !== "RIFF" || ascii(bytes, 8, 16) !== "WEBPVP8L" || bytes[20] !== 0x2f) {
    return null;
  }
  const bits = bytes[21] | (bytes[22] << 8) | (bytes[23] << 16) | (bytes[24] << 24);
  return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
}

// What a FLAC stream's STREAMINFO says: { rate, channels, bits, samples }, or null.
function flacInfo(bytes) {
  if (bytes.length < 42 || ascii(bytes, 0, 4) !== "fLaC" || (bytes[4] & 0x7f) !== 0) return null;
  const at = 8 + 10; // past the block's header and the block and frame sizes
  return {
    rate: (bytes[at] << 12) | (bytes[at + 1] << 4) | (bytes[at + 2] >> 4),
    channels: ((bytes[at + 2] >> 1) & 7) + 1,
    bits: (((bytes[at + 2] & 1) << 4) | (bytes[at + 3] >> 4)) + 1,
    samples:
      (bytes[at + 3] & 0xf) * 2 ** 32 +
      ((bytes[at + 4] << 24) >>> 0) +
      (bytes[at + 5] << 16) +
      (bytes[at + 6] << 8) +
      bytes[at + 7],
  };
}

// Checks the un-gzipped pack against its manifest and the limits; gives its parts, each with
// its bytes and the files it makes: [{ kind, bytes, ...the manifest's fields, files: [[name, size]] }].
export function parsePack(bytes) {
  const fail = (why) => {
    throw new PackError(why);
  };
  if (bytes.length < 4) fail("empty or cut short");
  if (bytes.length > packLimits.packed) fail(`unpacks to more than ${packLimits.packed} bytes`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const length = view.getUint32(0, true);
  if (length > packLimits.manifest || 4 + length > bytes.length) fail("its manifest's length is out of bounds");
  let manifest;
  try {
    manifest = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes.subarray(4, 4 + length)));
  } catch {
    fail("its manifest is not JSON");
  }
  if (!manifest || !Array.isArray(manifest.parts)) fail("its manifest lists no parts");
  const whole = (n, max) => Number.isSafeInteger(n) && n >= 0 && n <= max;
  const names = new Set();
  let at = 4 + length;
  let unpacked = 0;
  const parts = manifest.parts.map((part) => {
    if (!part || !whole(part.size, bytes.length - at)) fail("a part's size runs past its end");
    const files = [];
    const claim = (size) => {
      unpacked += size;
      if (unpacked > packLimits.unpacked) fail(`its files come to more than ${packLimits.unpacked} bytes`);
    };
    const file = (name, size) => {
      if (typeof name !== "string" || !kPackNamePattern.test(name) || names.has(name)) {
        fail(`a bad file name ${JSON.stringify(String(name).slice(0, 60))}`);
      }
      names.add(name);
      claim(size);
      files.push([name, size]);
    };
    if (part.kind === "file") {
      file(part.name, part.size);
    } else if (part.kind === "webp") {
      if (
        !whole(part.width, packLimits.side) ||
        !whole(part.height, packLimits.side) ||
        part.width === 0 ||
        part.height === 0 ||
        !Array.isArray(part.pictures)
      ) {
        fail("a picture's size is out of bounds");
      }
      claim(part.width * part.height * 4); // the decoded sheet, held while it is cut
      for (const picture of part.pictures) {
        if (
          !picture ||
          !isHead(picture.head) ||
          !whole(picture.left, part.width) ||
          !whole(picture.width, part.width - picture.left) ||
          picture.width === 0
        ) {
          fail("a picture lies outside its sheet");
        }
        file(picture.name, picture.head.length + bmpStride(picture.width) * part.height);
      }
    } else if (part.kind === "flac") {
      if (
        !isHead(part.head) ||
        !whole(part.samples, packLimits.unpacked / 2) ||
        !whole(part.channels, 8) ||
        part.channels === 0 ||
        !whole(part.rate, 384000) ||
        part.rate < 3000
      ) {
        fail("a sound's size is out of bounds");
      }
      file(part.name, part.head.length + part.samples * part.channels * 2);
    } else {
      fail(`a part of unknown kind ${JSON.stringify(part.kind)}`);
    }
    const result = { ...part, bytes: bytes.subarray(at, at + part.size), files };
    // A part's own header must say what the manifest says, so that its decoder allocates no
    // more than was counted.
    if (part.kind === "webp") {
      const size = webpSize(result.bytes);
      if (!size || size.width !== part.width || size.height !== part.height)
        fail("a picture's WebP is not of its size");
    }
    if (part.kind === "flac") {
      const info = flacInfo(result.bytes);
      if (
        !info ||
        info.rate !== part.rate ||
        info.channels !== part.channels ||
        info.bits !== 16 ||
        info.samples !== part.samples
      ) {
        fail(`${part.name}'s FLAC is not of its length`);
      }
    }
    at += part.size;
    return result;
  });
  if (at !== bytes.length) fail("holds bytes its manifest does not list");
  return parts;
}

// A 24-bit bottom-up BMP: the header as generated, then columns left..left+width-1 of the
// RGBA sheet (sheetWidth pixels a row), last row first, as blue, green, red, padded with zeros.
// Each pixel is read as one little-endian word (red in its low byte), as every browser lays
// them out.
export function bmp(head, rgba, sheetWidth, left, width) {
  const height = rgba.length / 4 / sheetWidth;
  const stride = bmpStride(width);
  const out = new Uint8Array(head.length + stride * height);
  out.set(head);
  const pixels = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
  for (let row = 0; row < height; ++row) {
    let from = (height - 1 - row) * sheetWidth + left;
    let to = head.length + row * stride;
    for (const end = from + width; from < end; ++from, to += 3) {
      const pixel = pixels[from];
      out[to] = pixel >>> 16;
      out[to + 1] = pixel >>> 8;
      out[to + 2] = pixel;
    }
  }
  return out;
}

// A WAV: the header as generated, then the 16-bit samples, little-endian.
export function wav(head, samples) {
  const out = new Uint8Array(head.length + samples.length * 2);
  out.set(head);
  const view = new DataView(out.buffer, head.length);
  for (let i = 0; i < samples.length; ++i) view.setInt16(2 * i, samples[i], true);
  return out;
}

// The files of a checked pack, decoded by the host's decoders:
//   decoders.picture(webpBytes, width, height) -> RGBA bytes, width * height * 4 of them
//   decoders.sound(flacBytes, samples, channels, rate) -> Int16Array of samples * channels, interleaved
// Resolves to [[name, bytes]] in the pack's order; a decoder's wrong size is the pack's damage.
// The parts are decoded at the same time, or one after the other (each decoded picture let go
// before the next is made) when decoders.oneAtATime is set.
export async function decodePack(parts, decoders) {
  const decodePart = async (part) => {
    if (part.kind === "file") return [[part.name, part.bytes]];
    if (part.kind === "webp") {
      const rgba = await decoders.picture(part.bytes, part.width, part.height);
      if (rgba.length !== part.width * part.height * 4) throw new PackError("a picture does not decode to its size");
      return part.pictures.map((p) => [p.name, bmp(Uint8Array.from(p.head), rgba, part.width, p.left, p.width)]);
    }
    const samples = await decoders.sound(part.bytes, part.samples, part.channels, part.rate);
    if (samples.length !== part.samples * part.channels)
      throw new PackError(`${part.name} does not decode to its length`);
    return [[part.name, wav(Uint8Array.from(part.head), samples)]];
  };
  if (!decoders.oneAtATime) return (await Promise.all(parts.map(decodePart))).flat();
  const files = [];
  for (const part of parts) files.push(...(await decodePart(part)));
  return files;
}
