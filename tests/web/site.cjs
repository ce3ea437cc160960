// What the browser tests and the measurement share: a static server for the built site on
// the loopback address, Chromium through playwright-core, the native program's headless runs.
"use strict";
const path = require("path");
const { execFileSync } = require("child_process");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
const site = path.join(root, "build-web/site");
const nativeProgram = path.join(root, "build/stackel");

// Serves the site folder (or another) on 127.0.0.1 at a free port with the site's own server
// (web/server/serve.js); resolves to { url, close, log }, log holding its lines.
async function serveSite(folder = site) {
  const { createServer } = await import("../../web/server/serve.js");
  const log = [];
  const server = createServer(folder, (line) => log.push(line));
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        port: server.address().port,
        log,
        close: () => server.close(),
      });
    });
  });
}

// Debian's Chromium, headless; as root it runs without its sandbox.
function launch(extraArgs = []) {
  const args = ["--autoplay-policy=user-gesture-required", ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
}

// Runs the native program headless with the options; returns nothing, the files are written.
function runNative(args) {
  execFileSync(nativeProgram, args, { stdio: ["ignore", "ignore", "inherit"] });
}

// Runs the web build's headless mode under node with the options; gives what it printed.
// Node's own fetch would try to load the WebAssembly from a file path: it is turned off.
function runNode(args, options = {}) {
  return execFileSync(
    "node",
    ["--no-experimental-fetch", path.join(root, "web/node/headless.js"), site, ...args],
    options,
  );
}

module.exports = { root, site, serveSite, launch, runNative, runNode };
