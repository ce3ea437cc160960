// What the browser tests and the measurement share: a static server for the built site on
// the loopback address, Chromium through playwright-core, a test file's set-up of both
// (openSite) and its pages (openPage), the native program's headless runs.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { before, after } = require("node:test");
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

// Chromium's flags for refreshing as fast as the page can draw, so that runs of thousands of
// flips come within seconds.
const kFastRefresh = ["--disable-frame-rate-limit", "--disable-gpu-vsync"];

// A test file's site: registers the hooks that start, before the file's tests, the site's
// server (unless `serve` is false), Chromium and a scratch folder, and close and remove them
// after. `browser` refreshes as fast as the page can draw ("fast") or at the display's rate
// ("display"); `fastBrowser` adds a second one that refreshes fast; `scratch` is the prefix of
// the temporary folder, none without it. Gives an object whose server, browser, fastBrowser
// and scratch are set once the file's `before` has run.
function openSite({ serve = true, browser = "fast", fastBrowser = false, scratch = null } = {}) {
  const opened = {};
  before(async () => {
    if (serve) opened.server = await serveSite();
    opened.browser = await launch(browser === "fast" ? kFastRefresh : []);
    if (fastBrowser) opened.fastBrowser = await launch(kFastRefresh);
    if (scratch) opened.scratch = fs.mkdtempSync(path.join(os.tmpdir(), scratch));
  });
  after(async () => {
    await opened.browser?.close();
    await opened.fastBrowser?.close();
    opened.server?.close();
    if (opened.scratch) fs.rmSync(opened.scratch, { recursive: true, force: true });
  });
  return opened;
}

// Opens `url` in a new context of `browser` and keeps, for the test's checks, every page error
// and every console message of the `console` kinds, each also handed to `onProblem`.
// `context` holds the context's options, `initScripts` run in each page before its own scripts,
// `prepare(page)` runs before the page is asked for (routes, listeners), `goto` holds
// page.goto's options, and `ready` waits until the page says it is ready. Gives
// { page, context, errors, close }.
async function openPage(
  browser,
  url,
  {
    context: contextOptions = {},
    initScripts = [],
    console: consoleKinds = ["error", "warning"],
    onProblem = null,
    prepare = null,
    goto = {},
    ready = false,
  } = {},
) {
  const context = await browser.newContext(contextOptions);
  for (const script of initScripts) await context.addInitScript(script);
  const page = await context.newPage();
  const errors = [];
  const problem = (text) => {
    errors.push(text);
    if (onProblem) onProblem(text);
  };
  page.on("pageerror", (error) => problem(String(error)));
  page.on("console", (message) => {
    if (consoleKinds.includes(message.type())) problem(`${message.type()}: ${message.text()}`);
  });
  if (prepare) await prepare(page);
  const close = () => context.close();
  try {
    await page.goto(url, goto);
    if (ready) await page.waitForFunction(() => window.stackelPage.state === "ready", null, { timeout: 30000 });
  } catch (error) {
    await close();
    throw error;
  }
  return { page, context, errors, close };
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

module.exports = { root, site, serveSite, launch, openSite, openPage, runNative, runNode };
