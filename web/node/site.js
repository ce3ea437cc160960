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
import { writeFiles } from "../shared/program.js";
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

// The pictures, sounds and fonts, from one of the site's packs into the module's files:
// checked against its bounds (../shared/pack.js), its WebP and FLAC parts decoded by Debian's
// dwebp and flac. Un-gzipping stops at the pack's limit, so that a gzip bomb takes no more
// memory than that. Both packs are unpacked before the run: here nothing arrives late.
export async function loadPack(module, site, name) {
  const file = path.resolve(site, name);
  let packed;
  try {
    const { size } = fs.statSync(file);
    if (size === 0) throw new Error("empty or cut short");
    if (size > packLimits.packed) throw new Error(`larger than ${packLimits.packed} bytes`);
    packed = zlib.gunzipSync(fs.readFileSync(file), { maxOutputLength: packLimits.packed });
  } catch (error) {
    if (error.code === "ENOENT") throw new Error("no such file");
    if (error.code === "EISDIR") throw new Error("a folder, not the pack");
    if (error.code === "ERR_BUFFER_TOO_LARGE") throw new Error(`unpacks to more than ${packLimits.packed} bytes`);
    if (!error.code) throw error;
    throw new Error(`not a whole gzip stream (${error.message})`);
  }
  writeFiles(module.FS, await decodePack(parsePack(packed), decoders));
}

// The program's lines that a capture quotes (program_sources.h), into the module's /sources/.
export async function loadSources(module, site) {
  const sources = await siteFile(site, "sources.gz", (file) => JSON.parse(zlib.gunzipSync(fs.readFileSync(file))));
  for (const [file, text] of Object.entries(sources)) {
    module.FS.mkdirTree(`/sources/${file.slice(0, file.lastIndexOf("/"))}`);
    module.FS.writeFile(`/sources/${file}`, text);
  }
}
