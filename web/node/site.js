// What the runner reads of the site folder: the module (stackel.js) and its WebAssembly
// (stackel.wasm.gz), the pack's pictures, sounds and fonts (assets.gz), and the program's
// sources (sources.gz) that a capture quotes. A file that cannot be read ends the run with
// one line naming it, status 1.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import zlib from "node:zlib";
import { packLimits, parsePack, decodePack } from "../shared/pack.js";
import { parseSources, sourcesLimit, writeFiles, writeSources } from "../shared/program.js";
import * as decoders from "./decoders.js";
import { fail, reason } from "./messages.js";

// A file of the site, read by `use`; a failure names it.
async function siteFile(site, name, use) {
  const file = path.join(site, name);
  try {
    return await use(file);
  } catch (error) {
    return fail(1, `${file}: ${error.code === "ENOENT" ? "no such file" : reason(error)}`);
  }
}

// An ES module of any folder: node takes a .js file for one only beside a package.json that
// says so, which a site need not have; a copy named .mjs is one wherever it is.
async function importModule(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "stackel-module-"));
  try {
    const copy = path.join(dir, "stackel.mjs");
    fs.copyFileSync(file, copy);
    return await import(pathToFileURL(copy).href);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The module's maker and the WebAssembly's bytes.
export async function readProgram(site) {
  const { default: createStackel } = await siteFile(site, "stackel.js", importModule);
  const wasmBinary = await siteFile(site, "stackel.wasm.gz", (file) => zlib.gunzipSync(fs.readFileSync(file)));
  return { createStackel, wasmBinary };
}

// A gzip file of the site, un-gzipped; un-gzipping stops at `limit` bytes, so that a gzip
// bomb takes no more memory than that. `what` names what it should be.
function gunzipped(file, limit, what) {
  try {
    const { size } = fs.statSync(file);
    if (size === 0) throw new Error("empty or cut short");
    if (size > limit) throw new Error(`larger than ${limit} bytes`);
    return zlib.gunzipSync(fs.readFileSync(file), { maxOutputLength: limit });
  } catch (error) {
    if (error.code === "ENOENT") throw new Error("no such file");
    if (error.code === "EISDIR") throw new Error(`a folder, not ${what}`);
    if (error.code === "ERR_BUFFER_TOO_LARGE") throw new Error(`unpacks to more than ${limit} bytes`);
    if (!error.code) throw error;
    throw new Error(`not a whole gzip stream (${error.message})`);
  }
}

// The pictures, sounds and fonts, from one of the site's packs into the module's files:
// checked against its bounds (../shared/pack.js), its WebP and FLAC parts decoded by Debian's
// dwebp and flac. Both packs are unpacked before the run: here nothing arrives late.
export async function loadPack(module, site, name) {
  const packed = gunzipped(path.resolve(site, name), packLimits.packed, "the pack");
  writeFiles(module.FS, await decodePack(parsePack(packed), decoders));
}

// The program's lines that a capture quotes, into the module's /sources/: sources.gz within
// its bound, or one line and status 1.
export function loadSources(module, site) {
  const file = path.join(site, "sources.gz");
  let sources;
  try {
    sources = parseSources(gunzipped(file, sourcesLimit, "the sources"));
  } catch (error) {
    fail(1, `${file}: ${reason(error)}`);
  }
  writeSources(module.FS, sources);
}
