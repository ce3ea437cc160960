// The page's timeline: while paused, a slider under the picture over the kept flips. Moved by
// the keyboard alone, by the mouse and by a finger, it shows the flip asked for pixel for
// pixel as the run's own replay draws it, says where it stands, leaves the picture's size as
// it was, and adds nothing to the trace.
// Run by scripts/test-web.sh after scripts/build-web.sh.
"use strict";
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { test } = require("node:test");
const { openSite, openPage, runNode } = require("./site.cjs");

const web = openSite({ scratch: "stackel-timeline-" });

// The canvas's pixels, read from a copy made for reading, and those of the flips kept for the
// checks by flip number.
function addReadScreen() {
  window.readScreen = () => {
    const copy = new OffscreenCanvas(640, 480).getContext("2d", { willReadFrequently: true });
    copy.drawImage(document.getElementById("screen"), 0, 0);
    return copy.getImageData(0, 0, 640, 480).data;
  };
  window.keptPictures = {};
}

const open = (query, context, prepare = null) =>
  openPage(web.browser, web.server.url + query, { context, initScripts: [addReadScreen], ready: true, prepare });
const place = (page) => page.textContent("#timeline-place");
const slider = (page) =>
  page.evaluate(() => {
    const s = document.getElementById("timeline-slider");
    return { value: Number(s.value), min: Number(s.min), max: Number(s.max), text: s.getAttribute("aria-valuetext") };
  });
const leftTheNewest = () => document.getElementById("timeline-place").value.endsWith("before the newest");
// Waits until the program shows the flip `back` flips before the newest `newest`, and keeps its
// picture in the page.
async function waitShown(page, newest, back) {
  const text = `flip ${newest - back}, ${back === 0 ? "the newest" : `${back} before the newest`}`;
  await page
    .waitForFunction((t) => document.getElementById("timeline-place").value === t, text, { timeout: 10000 })
    .catch(async (error) => {
      throw new Error(`not "${text}" but "${await place(page)}": ${error.message}`);
    });
  assert.equal((await slider(page)).text, text, "the slider's value text");
  await page.evaluate((flip) => (window.keptPictures[flip] = window.readScreen()), newest - back);
  return newest - back;
}

test("keyboard alone: Tab reaches the slider, its keys go back and on, each flip as the replay draws it, the trace untouched", async () => {
  const asked = []; // when the timeline's module was asked for: only once paused
  const { page, errors, close } = await open(
    "?args=" + encodeURIComponent("--trace /out/trace.jsonl"),
    { viewport: { width: 1280, height: 800 } },
    (opened) => opened.on("request", (r) => r.url().endsWith("/page/timeline.js") && asked.push(Date.now())),
  );
  let trace = null;
  const shown = [];
  try {
    await page.click("#cover");
    await page.waitForFunction(() => window.stackelPage.flips > 1400, null, { timeout: 60000 });
    const running = await page.locator("#screen").boundingBox();
    await page.focus("#screen");
    const pausedAt = Date.now();
    assert.deepEqual(asked, [], "the timeline's module is not asked for before the pause");
    await page.keyboard.press("p");
    await page.waitForSelector("#timeline:not([hidden])", { timeout: 10000 });
    const held = await page.evaluate(() => window.stackelPage.shownFlip);
    const { min: oldest, max: newest } = await slider(page);
    assert.equal(newest, held, "the slider ends at the flip the pause holds");
    assert.ok(newest - oldest >= 100, `${oldest} to ${newest}: the history of the scene`);
    shown.push(await waitShown(page, newest, 0));
    assert.ok(asked.length === 1 && asked[0] >= pausedAt, "asked for once, at the pause");
    assert.deepEqual(await page.locator("#screen").boundingBox(), running, "the picture keeps its size and place");
    const plot = await page.getAttribute("#timeline-plot", "aria-label");
    assert.match(plot, /^the layer and the ball's size over the \d+ flips kept: \d+ bounces, \d+ catches, \d+ clicks$/);
    assert.ok(Number(/(\d+) bounces/.exec(plot)[1]) > 0, plot);

    // From the picture, Tab comes to the slider first, its focus plain to see.
    await page.keyboard.press("Tab");
    assert.deepEqual(
      await page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]),
      ["timeline-slider", "solid"],
    );
    for (const [keys, back] of [
      [Array(7).fill("ArrowLeft"), 7],
      [["ArrowRight", "ArrowRight"], 5],
      [["Home"], newest - oldest],
      [["End"], 0],
    ]) {
      for (const key of keys) await page.keyboard.press(key);
      shown.push(await waitShown(page, newest, back));
    }
    // PageDown goes further back than an arrow, PageUp as far on.
    await page.keyboard.press("PageDown");
    await page.waitForFunction(leftTheNewest);
    const paged = (await slider(page)).value;
    assert.ok(paged < newest - 1, `PageDown went to ${paged}`);
    shown.push(await waitShown(page, newest, newest - paged));
    await page.keyboard.press("PageUp");
    await waitShown(page, newest, 0);
    // The mouse: a click on the plot's left half goes there.
    const track = await page.locator("#timeline-slider").boundingBox();
    await page.mouse.click(track.x + track.width / 4, track.y + track.height / 2);
    await page.waitForFunction(leftTheNewest);
    const clicked = (await slider(page)).value;
    assert.ok(clicked > oldest && clicked < newest - (newest - oldest) / 2, `the click went to ${clicked}`);
    shown.push(await waitShown(page, newest, newest - clicked));

    // P from the slider goes on: the timeline goes, the picture has the focus again.
    assert.equal(await page.evaluate(() => window.stackelPage.shownFlip), held, "the program held its flip");
    await page.keyboard.press("p");
    await page.waitForSelector("#timeline", { state: "hidden" });
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    await page.waitForFunction((f) => window.stackelPage.shownFlip > f + 30, held);
    await page.keyboard.press("Space");
    await page.waitForFunction(() => window.stackelPage.state === "ended", null, { timeout: 60000 });
    trace = Buffer.from(await page.evaluate(() => Array.from(window.stackelPage.files["/out/trace.jsonl"])));
    assert.deepEqual(errors, []);

    // The slider's moves are no input of the program's: its keys are P, P and the space bar.
    const keys = trace
      .toString()
      .trim()
      .split("\n")
      .map((line) => JSON.parse(line))
      .filter((r) => r.op === "KeyPress");
    assert.deepEqual(
      keys.map((r) => r.code),
      [112, 112, 32],
    );
    // The same run replayed with no slider writes the same trace, and its screenshots of the
    // flips shown are the pictures the page showed.
    const file = (name) => path.join(web.scratch, name);
    fs.writeFileSync(file("page.jsonl"), trace);
    runNode([
      "--headless",
      "--replay",
      file("page.jsonl"),
      "--trace",
      file("replayed.jsonl"),
      ...[...new Set(shown)].flatMap((flip) => ["--screenshot", `${flip}:${file(`${flip}.png`)}`]),
    ]);
    assert.ok(fs.readFileSync(file("replayed.jsonl")).equals(trace), "the replay's trace is the page's");
    for (const flip of new Set(shown)) {
      const differing = await page.evaluate(
        async ({ flip, png }) => {
          const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
          const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }), {
            colorSpaceConversion: "none",
            premultiplyAlpha: "none",
          });
          const scratch = new OffscreenCanvas(640, 480).getContext("2d");
          scratch.drawImage(bitmap, 0, 0);
          const expected = scratch.getImageData(0, 0, 640, 480).data;
          const kept = window.keptPictures[flip];
          let count = 0;
          for (let i = 0; i < kept.length; i += 4) {
            if (kept[i] !== expected[i] || kept[i + 1] !== expected[i + 1] || kept[i + 2] !== expected[i + 2])
              count += 1;
          }
          return count;
        },
        { flip, png: fs.readFileSync(file(`${flip}.png`)).toString("base64") },
      );
      assert.equal(differing, 0, `flip ${flip}: pixels that differ from the replay's screenshot`);
    }
  } finally {
    await close();
  }
});

test("on a phone the timeline stands under the picture, its texts 11 CSS px or more, and a tap goes to a flip", async () => {
  const { page, errors, close } = await open("", {
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    hasTouch: true,
    isMobile: true,
  });
  try {
    await page.tap("#cover");
    await page.waitForFunction(() => window.stackelPage.told()?.screen === "scene", null, { timeout: 60000 });
    await page.waitForFunction(() => window.stackelPage.flips > 1400, null, { timeout: 60000 });
    const running = await page.locator("#screen").boundingBox();
    await page.tap('#views button[data-key="p"]');
    await page.waitForSelector("#timeline:not([hidden])", { timeout: 10000 });
    const { min: oldest, max: newest } = await slider(page);
    await waitShown(page, newest, 0);
    const picture = await page.locator("#screen").boundingBox();
    const box = await page.locator("#timeline").boundingBox();
    const track = await page.locator("#timeline-slider").boundingBox();
    assert.deepEqual(picture, running, "the picture keeps its size and place");
    assert.ok(
      Math.abs(box.y - (picture.y + picture.height)) < 1 && box.width >= picture.width - 1,
      JSON.stringify(box),
    );
    assert.ok(track.height >= 44, `the slider is ${track.height} px high`);
    const smallest = await page.evaluate(() =>
      Math.min(
        ...[...document.querySelectorAll("#timeline, #timeline *")]
          .filter((e) => e.textContent.trim() && !e.children.length)
          .map((e) => parseFloat(getComputedStyle(e).fontSize)),
      ),
    );
    assert.ok(smallest >= 11, `the timeline's smallest text is ${smallest} CSS px`);
    // A tap a third of the way along goes to the flip there.
    await page.touchscreen.tap(track.x + track.width / 3, track.y + track.height / 2);
    await page.waitForFunction(leftTheNewest);
    const { value } = await slider(page);
    const expected = oldest + (newest - oldest) / 3;
    assert.ok(Math.abs(value - expected) < (newest - oldest) / 10, `the tap went to ${value}, not near ${expected}`);
    await waitShown(page, newest, newest - value);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
