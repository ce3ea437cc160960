// The web version in a real browser (Debian's Chromium through playwright-core), against the
// native program: the page's own files only, the headless mode's trace and first frame, a
// live run from the start cover to the ended state with sound, the canvas's size on screens
// from a phone's to a desktop's, the canvas given only what changed, and the controls. Any
// console warning or error fails the test that caused it.
// Run by scripts/test-web.sh after scripts/build-web.sh.
"use strict";
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { test, afterEach } = require("node:test");
const { root, site, openSite, openPage: openSitePage, runNative, runNode } = require("./site.cjs");

const kTarget = { x: 235, y: 334 }; // inside her blue bikini bottoms in every pose
// browser refreshes at the display's rate; fastBrowser as fast as the page can draw, for runs
// of thousands of flips.
const web = openSite({ browser: "display", fastBrowser: true, scratch: "stackel-web-" });

// Every console warning or error and every page error of the pages a test opened: a test
// that leaves any fails.
const consoleProblems = [];
afterEach(() => {
  assert.deepEqual(consoleProblems.splice(0), [], "console warnings or errors");
});

// The canvas's pixels for the checks, read from a copy made for reading: reading the page's
// own canvas again and again would have the browser warn about it.
function addReadScreen() {
  window.readScreen = () => {
    const copy = new OffscreenCanvas(640, 480).getContext("2d", { willReadFrequently: true });
    copy.drawImage(document.getElementById("screen"), 0, 0);
    return copy.getImageData(0, 0, 640, 480).data;
  };
}

// A page of the site, with every console warning or error, page error and request kept for
// checks.
async function openPage(from, query = "", options = {}, initScript = null) {
  const requests = [];
  const { page, errors, close } = await openSitePage(from, web.server.url + query, {
    context: options,
    initScripts: initScript ? [addReadScreen, initScript] : [addReadScreen],
    onProblem: (text) => consoleProblems.push(text),
    prepare: (opened) => opened.on("request", (request) => requests.push(request.url())),
  });
  return { page, seen: { errors, requests }, close };
}

const stateOf = (page) => page.evaluate(() => window.stackelPage.state);
const waitForState = (page, state, timeout = 20000) =>
  page.waitForFunction((s) => window.stackelPage.state === s, state, { timeout });

function headlessQuery(options) {
  return "?args=" + encodeURIComponent(options.join(" "));
}

// The records of the trace a live run wrote to /out/trace.jsonl.
async function traceRecords(page) {
  const bytes = await page.evaluate(() => Array.from(window.stackelPage.files["/out/trace.jsonl"]));
  return new TextDecoder()
    .decode(Buffer.from(bytes))
    .trim()
    .split("\n")
    .map((line) => JSON.parse(line));
}

// Where the target is on the page: the middle of its pixel in the canvas as it is shown.
async function targetOnPage(page) {
  const box = await page.locator("#screen").boundingBox();
  return { x: box.x + ((kTarget.x + 0.5) * box.width) / 640, y: box.y + ((kTarget.y + 0.5) * box.height) / 480 };
}

// Runs the page's headless mode to its end; returns the files it wrote, by path.
async function runPageHeadless(options) {
  const { page, seen, close } = await openPage(web.browser, headlessQuery(options));
  try {
    await waitForState(page, "ended", 60000);
    const files = await page.evaluate(() =>
      Object.fromEntries(Object.entries(window.stackelPage.files).map(([name, bytes]) => [name, Array.from(bytes)])),
    );
    assert.deepEqual(seen.errors, []);
    return Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, Buffer.from(bytes)]));
  } finally {
    await close();
  }
}

// The layer before the first click on the target and the one the indicator shows after it.
// The indicator shows each change; before any, the scene is at its starting layer 1.
function layersAroundClick(trace) {
  const click = trace.findIndex((r) => r.op === "Click" && r.hit);
  const layer = (r) => r && Number(r.text.slice("Stackel =".length));
  const isIndicator = (r) => r.op === "DrawText" && r.text.startsWith("Stackel =");
  return [layer(trace.slice(0, click).reverse().find(isIndicator)) ?? 1, layer(trace.slice(click).find(isIndicator))];
}

function readTrace(file) {
  return fs
    .readFileSync(file, "utf8")
    .trim()
    .split("\n")
    .map((line) => JSON.parse(line));
}

test("the site holds only the page's own files", () => {
  const listing = [];
  const walk = (dir, prefix) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(path.join(dir, entry.name), `${prefix}${entry.name}/`);
      else listing.push(prefix + entry.name);
    }
  };
  walk(site, "");
  // The page's files and the WebAssembly each beside its .br and .gz, for the server.
  // The page's modules, styles and icon are web/page/'s, in page/; shared/ is web/shared/.
  const pageFiles = fs.readdirSync(path.join(root, "web/page")).filter((name) => /\.(js|css|svg)$/.test(name));
  const sharedFiles = fs.readdirSync(path.join(root, "web/shared"));
  const compressed = [
    "how-a-frame-is-made.html",
    "index.html",
    "stackel.js",
    "stackel.wasm",
    ...pageFiles.map((name) => `page/${name}`),
    ...sharedFiles.map((name) => `shared/${name}`),
  ].flatMap((name) => [name, `${name}.br`, `${name}.gz`]);
  // The guide's page carries the pictures and listings of docs/how-a-frame-is-made/.
  const guide = fs
    .readdirSync(path.join(site, "../../docs/how-a-frame-is-made"))
    .map((name) => `how-a-frame-is-made/${name}`);
  assert.ok(guide.length >= 10, "the guide's pictures");
  assert.deepEqual(
    listing.sort(),
    [
      "assets.gz",
      "scene.gz",
      "sources.gz",
      ...compressed,
      ...guide,
      "licences/GPL-2.txt",
      "licences/README.txt",
      "licences/fonts-dejavu-core.txt",
      "licences/fonts-liberation.txt",
    ].sort(),
  );
});

test("the page loads with no console warning or error, everything from its own origin, and waits behind its cover", async () => {
  const { page, seen, close } = await openPage(web.browser);
  try {
    await waitForState(page, "ready");
    assert.match(await page.textContent("#cover"), /start the demo/);
    const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content");
    assert.match(policy, /default-src 'none'/);
    assert.doesNotMatch(policy, /https?:|\*/);
    // Before the cover is clicked nothing runs and nothing is heard.
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.stackelPage.flips), 0);
    assert.deepEqual(seen.errors, []);
    for (const url of seen.requests) assert.ok(url.startsWith(web.server.url), url);
  } finally {
    await close();
  }
});

// The same options give the same trace, byte for byte, on the native program, the page's
// headless mode and the same WebAssembly under node; the first title-screen frame matches
// the native one in every pixel outside the texts' boxes, where the glyphs' anti-aliasing
// may differ.
test("headless: the page and node give the native trace and first frame", async () => {
  const script = [
    "--seed",
    "7",
    "--frames",
    "1700",
    "--click",
    "1300:235,334",
    "--click",
    "1400:300,200",
    "--key",
    "1350:97",
    "--key",
    "1450:13",
    "--tick-start",
    "-2000",
  ];
  const nativeTrace = path.join(web.scratch, "native.jsonl");
  const nativeShot = path.join(web.scratch, "native1.png");
  runNative(["--headless", ...script, "--trace", nativeTrace, "--screenshot", `1:${nativeShot}`]);

  const files = await runPageHeadless([
    "--headless",
    ...script,
    "--trace",
    "/out/trace.jsonl",
    "--screenshot",
    "1:/out/shot1.png",
  ]);
  assert.ok(files["/out/trace.jsonl"].equals(fs.readFileSync(nativeTrace)), "page trace differs from the native one");

  const nodeTrace = path.join(web.scratch, "node.jsonl");
  runNode(["--headless", ...script, "--trace", nodeTrace], { stdio: "inherit" });
  assert.ok(fs.readFileSync(nodeTrace).equals(fs.readFileSync(nativeTrace)), "node trace differs from the native one");

  // The texts of the first flip, with their fonts, give the boxes left out of the comparison:
  // at most 0.75 em a character wide and 1.6 em high from the point the text is drawn at.
  const boxes = [];
  let size = 0;
  for (const record of readTrace(nativeTrace)) {
    if (record.op === "SetFont") size = record.Size;
    if (record.op === "DrawText") {
      const em = (size * 96) / 72;
      boxes.push({
        left: record.x,
        top: record.y,
        right: record.x + record.text.length * em * 0.75,
        bottom: record.y + em * 1.6,
      });
    }
    if (record.op === "Flip") break;
  }
  assert.ok(boxes.length >= 5, "the title screen draws its texts before the first flip");

  const { page, close } = await openPage(web.browser);
  try {
    const result = await page.evaluate(
      async ({ web, native, boxes }) => {
        const pixels = async (base64) => {
          const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
          const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
          const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
          const context = canvas.getContext("2d");
          context.drawImage(bitmap, 0, 0);
          return context.getImageData(0, 0, bitmap.width, bitmap.height);
        };
        const a = await pixels(web);
        const b = await pixels(native);
        if (a.width !== b.width || a.height !== b.height) return { size: [a.width, a.height, b.width, b.height] };
        let outside = 0,
          inside = 0,
          compared = 0,
          lit = 0;
        for (let y = 0; y < a.height; ++y) {
          for (let x = 0; x < a.width; ++x) {
            const i = (y * a.width + x) * 4;
            const same = a.data[i] === b.data[i] && a.data[i + 1] === b.data[i + 1] && a.data[i + 2] === b.data[i + 2];
            const inBox = boxes.some((r) => x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (inBox) {
              if (!same) inside += 1;
              continue;
            }
            compared += 1;
            if (b.data[i] + b.data[i + 1] + b.data[i + 2] > 0) lit += 1;
            if (!same) outside += 1;
          }
        }
        // Inside each box the text's ink, the sum of its channels, is about the native one:
        // missing text or another size would be far off.
        const ink = boxes.map((r) => {
          let web = 0,
            native = 0;
          for (let y = Math.max(0, r.top); y < Math.min(a.height, r.bottom); ++y) {
            for (let x = Math.max(0, r.left); x < Math.min(a.width, Math.ceil(r.right)); ++x) {
              const i = (y * a.width + x) * 4;
              web += a.data[i] + a.data[i + 1] + a.data[i + 2];
              native += b.data[i] + b.data[i + 1] + b.data[i + 2];
            }
          }
          return web / native;
        });
        return { outside, inside, compared, lit, ink, width: a.width, height: a.height };
      },
      {
        web: files["/out/shot1.png"].toString("base64"),
        native: fs.readFileSync(nativeShot).toString("base64"),
        boxes,
      },
    );
    assert.equal(result.width, 640);
    assert.equal(result.height, 480);
    assert.equal(result.outside, 0, `pixels differing outside the texts' boxes: ${JSON.stringify(result)}`);
    assert.ok(result.lit > 50000, "the comparison covers the splash picture");
    for (const [i, ratio] of result.ink.entries()) {
      assert.ok(ratio > 0.8 && ratio < 1.25, `text ${i} has ${ratio} times the native ink`);
    }
  } finally {
    await close();
  }
});

// The whole demo as a visitor plays it: the cover, the title screen with its music, a click
// on the target in the scene, the space bar, the goodbye screen and the ended state.
test("live: cover, title screen with sound, a click lowers the layer, space ends the demo", async () => {
  const { page, seen, close } = await openPage(
    web.fastBrowser,
    "?args=" + encodeURIComponent("--trace /out/trace.jsonl"),
  );
  try {
    await waitForState(page, "ready");
    await page.click("#cover");
    await page.waitForFunction(() => window.stackelPage.flips > 0);
    assert.equal(await page.isHidden("#cover"), true);
    // The looping music of the title screen reaches the sound graph.
    await page.waitForFunction(() => window.stackelPage.audioPeak > 1000, null, { timeout: 10000 });

    await page.waitForFunction(() => window.stackelPage.flips > 1300, null, { timeout: 30000 });
    const target = await targetOnPage(page);
    await page.mouse.click(target.x, target.y);
    await page.waitForTimeout(100);
    await page.keyboard.press("Space");
    await waitForState(page, "ended", 60000);
    assert.equal(await page.evaluate(() => window.stackelPage.exitCode), 0);
    assert.equal(await page.isVisible("#ended"), true);
    assert.match(await page.textContent("#ended"), /ended/);

    const trace = await traceRecords(page);
    const input = trace.filter((r) => r.op === "Click" || r.op === "KeyPress");
    // The cover's click is not the program's: the first input is the click on the target.
    assert.deepEqual(
      input.map((r) => [r.op, r.x ?? r.code, r.y, r.hit]),
      [
        ["Click", kTarget.x, kTarget.y, true],
        ["KeyPress", 32, undefined, undefined],
      ],
    );
    const [before, after] = layersAroundClick(trace);
    assert.equal(after, before - 1, "the click lowers the layer by one");
    assert.deepEqual(trace[trace.length - 1], { op: "End", code: 0 });
    assert.deepEqual(seen.errors, []);

    // Starting again runs a fresh program.
    await page.click("#again");
    await page.waitForFunction(() => window.stackelPage.state === "running" && window.stackelPage.flips > 10);
  } finally {
    await close();
  }
});

// A hidden tab gets no refreshes and its timers are throttled: the program sees a long gap
// between two readings of the tick counter. Neither that nor the counter's wrap at 2^32
// (reached after 49.7 days of the clock) may break the run.
test("a long pause and the tick counter's wrap leave the run going", async () => {
  const { page, seen, close } = await openPage(web.fastBrowser);
  try {
    await waitForState(page, "ready");
    await page.click("#cover");
    await page.waitForFunction(() => window.stackelPage.flips > 100);
    // Half a second before the wrap, then ten minutes later.
    await page.evaluate(() => {
      window.stackelPage.clockOffsetMs = 2 ** 32 - 500 - performance.now();
    });
    await page.waitForFunction(() => window.stackelPage.flips > 1500, null, { timeout: 30000 });
    await page.evaluate(() => {
      window.stackelPage.clockOffsetMs += 10 * 60 * 1000;
    });
    const flips = await page.evaluate(() => window.stackelPage.flips);
    await page.waitForFunction((f) => window.stackelPage.flips > f + 300, flips, { timeout: 30000 });
    assert.equal(await stateOf(page), "running");
    await page.keyboard.press("Space");
    await waitForState(page, "ended", 60000);
    assert.equal(await page.evaluate(() => window.stackelPage.exitCode), 0);
    assert.deepEqual(seen.errors, []);
  } finally {
    await close();
  }
});

test("a tap is a click, the cover speaks of taps, and the page's control presses the space bar", async () => {
  const { page, close } = await openPage(web.fastBrowser, "?args=" + encodeURIComponent("--trace /out/trace.jsonl"), {
    hasTouch: true,
    viewport: { width: 390, height: 700 },
    deviceScaleFactor: 3,
  });
  try {
    await waitForState(page, "ready");
    // On a touch screen the cover speaks of taps and every view has its button.
    assert.match(await page.textContent("#cover"), /^Tap here.*the Space bar button ends the demo/);
    assert.doesNotMatch(await page.textContent("#cover"), /click|key/i);
    for (const name of ["X-ray", "Exploded", "Pause", "One flip", "Slow", "Step view", "Help"]) {
      assert.ok(await page.isVisible(`#views button:text-is("${name}")`), name);
    }
    await page.tap("#cover");
    await page.waitForFunction(() => window.stackelPage.flips > 1300, null, { timeout: 30000 });
    const target = await targetOnPage(page);
    await page.touchscreen.tap(target.x, target.y);
    await page.waitForTimeout(100);
    await page.tap("#space");
    await waitForState(page, "ended", 60000);
    const records = await traceRecords(page);
    const input = records.filter((r) => r.op === "Click" || r.op === "KeyPress");
    assert.deepEqual(
      input.map((r) => [r.op, r.hit ?? r.code]),
      [
        ["Click", true],
        ["KeyPress", 32],
      ],
    );
    const [before, after] = layersAroundClick(records);
    assert.equal(after, before - 1, "the tap lowers the layer by one");
  } finally {
    await close();
  }
});

// The learner's views in the page are the presentation's alone. Live: X lays the x-ray over
// the shown picture and takes it off again; P holds the picture with the program inside its
// flip and its tick counter stopped, N lets exactly one flip through; every key still reaches
// the program's KeyPress. A live run's trace cannot equal another's (the real clock reseeds
// the random numbers), so the same keys scripted into the WebAssembly's headless run, with
// the exploded view drawn by its own sampler, must leave the native trace of the run without
// them, once their KeyPress records are taken out.
test("the views: X shows the x-ray, P holds the picture and the ticks, the trace keeps the program's records", async () => {
  const { page, seen, close } = await openPage(
    web.fastBrowser,
    "?args=" + encodeURIComponent("--trace /out/trace.jsonl"),
  );
  // A hash of the canvas's pixels, computed in the page; with `than`, whether it is (equal)
  // or is not that hash.
  const canvasHash = ({ than, equal } = {}) => {
    const data = window.readScreen();
    let hash = 0;
    for (let i = 0; i < data.length; ++i) hash = (Math.imul(hash, 31) + data[i]) >>> 0;
    return than === undefined ? hash : (hash === than) === equal;
  };
  const picture = () => page.evaluate(canvasHash);
  const waitForPicture = (than, equal) => page.waitForFunction(canvasHash, { than, equal }, { timeout: 5000 });
  const shownFlip = () => page.evaluate(() => window.stackelPage.shownFlip);
  let pausedMs = 0;
  try {
    await waitForState(page, "ready");
    await page.click("#cover");
    await page.waitForFunction(() => window.stackelPage.flips > 1300, null, { timeout: 30000 });
    await page.keyboard.press("p");
    await page.waitForTimeout(300);
    const pausedAt = Date.now();
    const held = await shownFlip();
    const heldPicture = await picture();
    await page.waitForTimeout(1500);
    assert.equal(await shownFlip(), held, "paused, the program shows no new flip");
    assert.equal(await picture(), heldPicture, "paused, the picture holds");

    await page.keyboard.press("x");
    await waitForPicture(heldPicture, false);
    assert.equal(await shownFlip(), held, "the x-ray is drawn over the held flip");
    await page.keyboard.press("x");
    await waitForPicture(heldPicture, true);

    await page.keyboard.press("n");
    await page.waitForFunction((f) => window.stackelPage.shownFlip === f + 1, held, { timeout: 5000 });
    await page.waitForTimeout(300);
    assert.equal(await shownFlip(), held + 1, "N lets one flip through");
    pausedMs = Date.now() - pausedAt;
    await page.keyboard.press("p");
    await page.waitForFunction((f) => window.stackelPage.shownFlip > f + 30, held, { timeout: 10000 });
    await page.keyboard.press("Space");
    await waitForState(page, "ended", 60000);
    assert.equal(await page.evaluate(() => window.stackelPage.exitCode), 0);
    assert.deepEqual(seen.errors, []);

    const trace = await traceRecords(page);
    assert.deepEqual(
      trace.filter((r) => r.op === "KeyPress").map((r) => r.code),
      [112, 120, 120, 110, 112, 32],
    );
    // Around the held flip the program's clock moved on by about a frame, not by the pause.
    const flips = trace.map((r, i) => (r.op === "Flip" ? i : -1)).filter((i) => i >= 0);
    const ticks = trace
      .slice(flips[held - 10], flips[held + 10])
      .filter((r) => r.op === "GetTickCount")
      .map((r) => r.value);
    const widest = Math.max(...ticks.slice(1).map((t, i) => t - ticks[i]));
    assert.ok(pausedMs > 1500 && widest < 250, `paused ${pausedMs} ms, the ticks moved by up to ${widest} ms`);
  } finally {
    await close();
  }

  const script = ["--headless", "--seed", "5", "--frames", "1500", "--click", "1350:235,334"];
  const keys = [
    [1300, "x"],
    [1320, "p"],
    [1320, "e"],
    [1320, "n"],
    [1320, "p"],
    [1400, "e"],
    [1420, "s"],
  ].flatMap(([flip, key]) => ["--key", `${flip}:${key.charCodeAt(0)}`]);
  const nativeTrace = path.join(web.scratch, "views-native.jsonl");
  const nodeTrace = path.join(web.scratch, "views-node.jsonl");
  runNative([...script, "--trace", nativeTrace]);
  runNode([...script, ...keys, "--trace", nodeTrace], { stdio: "inherit" });
  const lines = (file) => fs.readFileSync(file, "utf8").trim().split("\n");
  const viewed = lines(nodeTrace);
  const withoutKeys = viewed.filter((line) => !line.startsWith('{"op":"KeyPress"'));
  assert.equal(viewed.length - withoutKeys.length, 7, "every key reached KeyPress");
  assert.deepEqual(withoutKeys, lines(nativeTrace));
});

// The picture fills the stage: by a whole factor of device pixels, crisp, where that fills
// most of it; otherwise as large as fits, across a phone held upright and nearly the height
// of a laptop's screen; following resizes and the pixel ratio.
test("the canvas fills the screen, by whole factors where they fill most of it", async () => {
  const cases = [
    { viewport: { width: 1400, height: 1100 }, ratio: 1, crisp: [1280, 960] },
    { viewport: { width: 1920, height: 1080 }, ratio: 1, crisp: [1280, 960] },
    { viewport: { width: 2000, height: 1100 }, ratio: 1, crisp: [1280, 960] },
    { viewport: { width: 1000, height: 840 }, ratio: 1.5, crisp: [1280, 960] },
    { viewport: { width: 1280, height: 800 }, ratio: 1, fills: "height" },
    { viewport: { width: 1920, height: 969 }, ratio: 1, fills: "height" },
    { viewport: { width: 1000, height: 700 }, ratio: 2, fills: "height" },
    { viewport: { width: 390, height: 844 }, ratio: 3, touch: true, fills: "width" },
    { viewport: { width: 844, height: 390 }, ratio: 3, touch: true, fills: "height" },
    { viewport: { width: 320, height: 400 }, ratio: 1 },
  ];
  for (const c of cases) {
    const { page, close } = await openPage(web.browser, "", {
      viewport: c.viewport,
      deviceScaleFactor: c.ratio,
      hasTouch: !!c.touch,
      isMobile: !!c.touch,
    });
    try {
      await waitForState(page, "ready");
      const box = await page.locator("#screen").boundingBox();
      const stage = await page.locator("#stage").boundingBox();
      const rendering = await page.evaluate(() => getComputedStyle(document.getElementById("screen")).imageRendering);
      const label = JSON.stringify({ c, box, stage });
      assert.ok(Math.abs(box.width * 480 - box.height * 640) < 640, label);
      assert.ok(box.width <= stage.width + 0.5 && box.height <= stage.height + 0.5, label);
      if (c.crisp) {
        assert.deepEqual([Math.round(box.width * c.ratio), Math.round(box.height * c.ratio)], c.crisp, label);
        assert.equal(rendering, "pixelated", label);
      } else {
        const across = { width: box.width / stage.width, height: box.height / stage.height };
        assert.ok((c.fills ? across[c.fills] : Math.max(across.width, across.height)) > 0.99, label);
        // Every picture pixel on a whole number of device pixels, or smoothed.
        assert.ok(rendering === "auto" || Number.isInteger((box.width * c.ratio) / 640), label);
      }
    } finally {
      await close();
    }
  }
  // A resize lays the canvas out again.
  const { page, close } = await openPage(web.browser, "", { viewport: { width: 1000, height: 700 } });
  try {
    await page.setViewportSize({ width: 1400, height: 1100 });
    await page.waitForFunction(() => document.getElementById("screen").getBoundingClientRect().width === 1280);
  } finally {
    await close();
  }
});

// Compares the canvas with a PNG's pixels, in the page; gives the count of pixels that differ.
async function canvasDiffersFrom(page, png) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }), {
      colorSpaceConversion: "none",
      premultiplyAlpha: "none",
    });
    const scratch = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    scratch.drawImage(bitmap, 0, 0);
    const expected = scratch.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const shown = window.readScreen();
    let differing = 0;
    for (let i = 0; i < shown.length; i += 4) {
      if (shown[i] !== expected[i] || shown[i + 1] !== expected[i + 1] || shown[i + 2] !== expected[i + 2])
        differing += 1;
    }
    return differing;
  }, png.toString("base64"));
}

// The canvas gets only the rows that changed: on the title screen, the same picture from its
// second flip on, nothing after the first flips, and what is shown is the program's picture
// (the same WebAssembly's headless screenshot of that flip); in the scene, with the picture
// held by a pause, the canvas holds exactly the last picture it was given.
test("the canvas is given only the rows that change, and shows the program's picture", async () => {
  const files = await runPageHeadless(["--headless", "--seed", "7", "--frames", "3", "--screenshot", "2:/out/s2.png"]);
  const { page, close } = await openPage(web.fastBrowser);
  try {
    await waitForState(page, "ready");
    await page.click("#cover");
    await page.waitForFunction(() => window.stackelPage.flips > 100);
    const rows = await page.evaluate(() => window.stackelPage.rowsPut);
    await page.waitForFunction(() => window.stackelPage.flips > 300);
    assert.equal(await page.evaluate(() => window.stackelPage.rowsPut), rows, "an unchanged picture is not put again");
    assert.ok(rows >= 480 && rows <= 3 * 480, `${rows} rows put for the first flips`);
    assert.equal(await canvasDiffersFrom(page, files["/out/s2.png"]), 0, "the title screen as the program drew it");

    await page.waitForFunction(() => window.stackelPage.flips > 1400, null, { timeout: 30000 });
    await page.keyboard.press("p");
    await page.waitForTimeout(300);
    const same = await page.evaluate(() => {
      const image = window.stackelPage.shownImage();
      const shown = window.readScreen();
      return image.data.every((byte, i) => byte === shown[i]);
    });
    assert.ok(same, "the canvas holds the last picture whole");
    await page.keyboard.press("p");
    await page.keyboard.press("Space");
    await waitForState(page, "ended", 60000);
  } finally {
    await close();
  }
});

// The page's controls: its line says the title screen's seconds left and how to end the
// demo; M and the Sound control silence what is heard while the mixer is asked for every
// block as before; Slow and Help press S and H; Escape leaves full screen. Every key reaches
// the program.
test("the controls: the status line, Sound and M, Slow and Help, Escape leaves full screen", async () => {
  const { page, close } = await openPage(web.browser, "?args=" + encodeURIComponent("--trace /out/trace.jsonl"));
  const blocks = () => page.evaluate(() => window.stackelPage.audioBlocks);
  try {
    await waitForState(page, "ready");
    assert.match(await page.textContent("#cover"), /Click here.*the space bar ends the demo.*M turns the sound off/);
    await page.click("#cover");
    await page.waitForFunction(() => window.stackelPage.heard() === 1);
    assert.match(await page.textContent("#status"), /^Title screen, (19|20) s left; the space bar ends the demo\.$/);

    await page.keyboard.press("m");
    assert.equal(await page.evaluate(() => window.stackelPage.muted), true);
    assert.equal(await page.evaluate(() => window.stackelPage.heard()), 0);
    assert.equal(await page.textContent("#sound"), "Sound off");
    const muted = await blocks();
    await page.waitForFunction((b) => window.stackelPage.audioBlocks > b + 3, muted);
    await page.click("#sound");
    assert.equal(await page.evaluate(() => window.stackelPage.heard()), 1);
    assert.equal(await page.textContent("#sound"), "Sound on");

    await page.click("#fullscreen");
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.fullscreenElement === null);

    for (const name of ["Slow", "Help", "Help", "Slow"]) await page.click(`#views button:text-is("${name}")`);
    await page.waitForTimeout(200);
    // The space bar on a focused control presses that control: the picture takes it for the program.
    await page.focus("#screen");
    await page.keyboard.press("Space");
    await waitForState(page, "ended", 60000);
    const trace = await traceRecords(page);
    assert.deepEqual(
      trace.filter((r) => r.op === "KeyPress").map((r) => r.code),
      [109, 27, 115, 104, 104, 115, 32],
    );
  } finally {
    await close();
  }
});

// Full screen where the browser has the API, standard or prefixed; no control where it has
// neither (as on an iPhone).
test("the Full screen control is there only with a Fullscreen API", async () => {
  const hide = (names) => {
    for (const name of names) Object.defineProperty(Document.prototype, name, { get: () => undefined });
  };
  const cases = [
    { names: [], shown: true },
    { names: ["fullscreenEnabled"], shown: true },
    { names: ["fullscreenEnabled", "webkitFullscreenEnabled"], shown: false },
  ];
  for (const c of cases) {
    const { page, close } = await openPage(web.browser, "", {}, { content: `(${hide})(${JSON.stringify(c.names)})` });
    try {
      await waitForState(page, "ready");
      assert.equal(await page.isVisible("#fullscreen"), c.shown, JSON.stringify(c));
    } finally {
      await close();
    }
  }
});
