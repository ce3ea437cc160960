// The web build's headless run under node: the same options as the native headless run, the
// same WebAssembly as the page. The pictures, sounds and fonts come from the site's pack;
// the files the options name (--trace, --screenshot, --audio-out) are written on the host.
// Usage: node --no-experimental-fetch web/headless-node.cjs SITE_DIR OPTION...
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { stackelUnpack, stackelMain } = require("./runner.js");

const [site, ...args] = process.argv.slice(2);
const createStackel = require(path.resolve(site, "stackel.js"));

// Output files go to /out/ in the module and are copied to the host path afterwards.
const outputs = [];
const moduleArgs = args.map((arg, i) => {
  const previous = args[i - 1];
  if (previous === "--trace" || previous === "--audio-out") {
    outputs.push({ inside: `/out/${outputs.length}`, host: arg });
    return outputs[outputs.length - 1].inside;
  }
  if (previous === "--screenshot") {
    const colon = arg.indexOf(":");
    outputs.push({ inside: `/out/${outputs.length}`, host: arg.slice(colon + 1) });
    return arg.slice(0, colon + 1) + outputs[outputs.length - 1].inside;
  }
  return arg;
});

createStackel({
  noInitialRun: true,
  print: (text) => process.stdout.write(text + "\n"),
  printErr: (text) => process.stderr.write(text + "\n"),
  wasmBinary: zlib.gunzipSync(fs.readFileSync(path.resolve(site, "stackel.wasm.gz"))),
}).then(async (module) => {
  stackelUnpack(module.FS, zlib.gunzipSync(fs.readFileSync(path.resolve(site, "assets.gz"))));
  module.FS.mkdir("/out");
  const code = await stackelMain(module, moduleArgs);
  for (const { inside, host } of outputs) {
    if (module.FS.analyzePath(inside).exists) fs.writeFileSync(host, module.FS.readFile(inside));
  }
  process.exitCode = code;
});
