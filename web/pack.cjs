// Packs files into one gzip stream for the page: a 4-byte little-endian length, a JSON list
// of [name, size] pairs, then the files' bytes one after the other. Usage:
//   node web/pack.cjs OUT.gz NAME=FILE...
"use strict";
const fs = require("fs");
const zlib = require("zlib");

const [out, ...pairs] = process.argv.slice(2);
const entries = pairs.map((pair) => {
  const at = pair.indexOf("=");
  return { name: pair.slice(0, at), bytes: fs.readFileSync(pair.slice(at + 1)) };
});
const manifest = Buffer.from(JSON.stringify(entries.map((e) => [e.name, e.bytes.length])));
const length = Buffer.alloc(4);
length.writeUInt32LE(manifest.length);
fs.writeFileSync(out, zlib.gzipSync(Buffer.concat([length, manifest, ...entries.map((e) => e.bytes)]), { level: 9 }));
