// Saved runs: a live run on the page saved with Save run is the trace that --replay plays
// natively to the same bytes, and opened again in the page (by the Open run control's file
// chooser, or dropped on the page) it is replayed with its sound and views to the same trace;
// a damaged or foreign file ends with the program's one line and status 1, a file over the
// bound is refused unread, and the page goes on being usable. Saved while paused after stepping
// back, it ends at the older flip on the canvas.
"use strict";
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { spawnSync } = require("child_process");
const { test } = require("node:test");
const { openSite, openPage, runNative } = require("./site.cjs");
const { axeViolations } = require("./axe.cjs");

// At the display's rate, so that the replay's scene leaves time for the views' keys.
const site = openSite({ browser: "display", scratch: "stackel-saved-runs-" });
const shots = process.env.STACKEL_WEB_SHOTS; // a folder for the screenshots, when given
const nativeProgram = path.join(__dirname, "../../build/stackel");
const kTarget = { x: 235, y: 334 }; // inside her blue bikini bottoms in every pose
const kSavedEnd = '{"op":"End","code":0,"saved":true}\n';

const open = (options = {}) =>
  openPage(site.browser, site.server.url, {
    context: { viewport: { width: 1280, height: 800 }, acceptDownloads: true },
    ready: true,
    ...options,
  });
const waitFor = (page, check, arg) => page.waitForFunction(check, arg, { timeout: 120000 });
// The end of the replay of the file `name` (the page's state stays "ended" until a new run
// has begun, and the status is set only at its end).
const replayEnded = (page, name) =>
  waitFor(
    page,
    (n) =>
      window.stackelPage.replaying === n &&
      window.stackelPage.state === "ended" &&
      window.stackelPage.exitCode !== null,
    name,
  );

// Save run's download, written to the scratch folder as `name`; gives its path.
async function save(page, name) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-run")]);
  assert.equal(download.suggestedFilename(), "stackel-run.jsonl");
  const file = path.join(site.scratch, name);
  await download.saveAs(file);
  return file;
}

// A file dropped on the picture, as the browser hands it to the page.
function drop(page, name, bytes) {
  return page.evaluate(
    ({ name, base64 }) => {
      const data = new DataTransfer();
      data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      const over = new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true });
      document.getElementById("screen").dispatchEvent(over);
      const dropped = new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true });
      document.getElementById("screen").dispatchEvent(dropped);
      return over.defaultPrevented && dropped.defaultPrevented;
    },
    { name, base64: Buffer.from(bytes).toString("base64") },
  );
}

// The replay's new trace, whole once it has ended.
async function pageTrace(page) {
  const bytes = await page.evaluate(async () =>
    Array.from(new Uint8Array(await (await window.stackelPage.savedRuns.savedRun()).arrayBuffer())),
  );
  return Buffer.from(bytes);
}

test("a live run saved replays natively and in the page, chosen or dropped, to the same trace", async () => {
  const { page, errors, close } = await open();
  try {
    await page.click("#cover");
    assert.equal(await page.isDisabled("#save-run"), true, "nothing to save before the first flip");
    await waitFor(page, () => window.stackelPage.flips > 1300);
    const box = await page.locator("#screen").boundingBox();
    await page.mouse.click(
      box.x + ((kTarget.x + 0.5) * box.width) / 640,
      box.y + ((kTarget.y + 0.5) * box.height) / 480,
    );
    await page.keyboard.press("x");
    await waitFor(page, () => window.stackelPage.told()?.view === "xray");
    const flips = await page.evaluate(() => window.stackelPage.flips);
    await waitFor(page, (f) => window.stackelPage.flips > f + 60, flips);
    // The controls come after Help in the keyboard's order.
    await page.focus('#views button[data-key="h"]');
    const order = [];
    for (let i = 0; i < 2; ++i) {
      await page.keyboard.press("Tab");
      order.push(await page.evaluate(() => document.activeElement.textContent));
    }
    assert.deepEqual(order, ["Save run", "Open run"]);
    const saved = await save(page, "saved.jsonl");
    const text = fs.readFileSync(saved, "utf8");
    assert.ok(text.endsWith(kSavedEnd), "the saved End record ends the saved run");
    const records = text
      .trim()
      .split("\n")
      .map((line) => JSON.parse(line));
    assert.ok(records.some((r) => r.op === "Click" && r.hit && r.x === kTarget.x && r.y === kTarget.y));
    assert.ok(records.some((r) => r.op === "KeyPress" && r.code === "x".charCodeAt(0)));
    assert.equal(records.at(-2).op, "Flip");
    // The run goes on past the flip saved.
    await waitFor(page, (n) => window.stackelPage.shownFlip > n + 30, records.at(-2).n);

    // Natively, the same trace byte for byte, ending at the saved flip.
    const native = path.join(site.scratch, "native.jsonl");
    runNative(["--headless", "--replay", saved, "--trace", native]);
    assert.ok(fs.readFileSync(native).equals(fs.readFileSync(saved)), "the native replay's trace differs");

    // Opened by the control while the run goes on: that run closes and the replay starts,
    // with its sound's captions and the views' keys.
    const captions = await page.evaluate(() => window.stackelPage.captions.length);
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#open-run")]);
    await chooser.setFiles(saved);
    await waitFor(page, () => window.stackelPage.replaying && window.stackelPage.state === "running");
    assert.equal(await page.textContent("#status"), "Replaying saved.jsonl");
    await waitFor(page, () => window.stackelPage.announced.includes("Replaying saved.jsonl."));
    await waitFor(page, () => window.stackelPage.flips > 1320);
    await page.keyboard.press("e");
    await waitFor(page, () => window.stackelPage.told()?.view === "exploded");
    await page.keyboard.press("p");
    await waitFor(page, () => window.stackelPage.told()?.paused);
    assert.match(await page.textContent("#status"), /^Paused: .*; replaying saved\.jsonl\.$/);
    assert.deepEqual(await axeViolations(page), []);
    if (shots) await page.screenshot({ path: path.join(shots, "replayed-paused-exploded.png") });
    await page.keyboard.press("p");
    await replayEnded(page, "saved.jsonl");
    assert.ok((await page.evaluate(() => window.stackelPage.captions.length)) > captions, "the replay's sounds");
    assert.equal(await page.evaluate(() => window.stackelPage.exitCode), 0);
    assert.equal(await page.textContent("#status"), "The replay of saved.jsonl has ended (status 0).");
    assert.equal(await page.textContent("#ended p"), "The replay has ended.");
    assert.ok((await pageTrace(page)).equals(fs.readFileSync(saved)), "the page's replay of the chosen file differs");
    // Save run after the end gives that trace whole.
    assert.ok(fs.readFileSync(await save(page, "again.jsonl")).equals(fs.readFileSync(saved)));

    // Dropped on the page once it has ended: replayed again to the same trace.
    assert.equal(await drop(page, "stackel-run.jsonl", fs.readFileSync(saved)), true);
    await replayEnded(page, "stackel-run.jsonl");
    assert.ok((await pageTrace(page)).equals(fs.readFileSync(saved)), "the page's replay of the dropped file differs");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("saved while paused after stepping back: the trace ends at the flip on the canvas and replays natively", async () => {
  const { page, errors, close } = await open();
  const records = (file) =>
    fs
      .readFileSync(file, "utf8")
      .trim()
      .split("\n")
      .map((line) => JSON.parse(line));
  try {
    await page.click("#cover");
    await waitFor(page, () => window.stackelPage.flips > 400);
    await page.keyboard.press("p");
    await waitFor(page, () => window.stackelPage.told()?.paused && window.stackelPage.historyFlip !== null);
    const held = await page.evaluate(() => window.stackelPage.shownFlip);
    assert.equal(await page.evaluate(() => window.stackelPage.historyFlip), held, "the pause shows its own flip");
    const back = 7;
    for (let i = 0; i < back; ++i) await page.keyboard.press("b");
    await waitFor(page, (f) => window.stackelPage.historyFlip === f, held - back);
    assert.equal(await page.evaluate(() => window.stackelPage.shownFlip), held, "the pause still holds its flip");

    const saved = await save(page, "stepped-back.jsonl");
    assert.ok(fs.readFileSync(saved, "utf8").endsWith(kSavedEnd), "the saved End record ends the saved run");
    const lastFlip = records(saved).at(-2);
    assert.deepEqual([lastFlip.op, lastFlip.n], ["Flip", held - back]);
    await waitFor(
      page,
      (flip) => window.stackelPage.announced.includes(`Saved the run to flip ${flip} as stackel-run.jsonl.`),
      held - back,
    );
    const native = path.join(site.scratch, "stepped-back-native.jsonl");
    runNative(["--headless", "--replay", saved, "--trace", native]);
    assert.ok(fs.readFileSync(native).equals(fs.readFileSync(saved)), "the native replay's trace differs");

    // The timeline's slider taken to the oldest flip kept: saved to that one.
    await page.focus("#timeline-slider");
    await page.keyboard.press("Home");
    const oldest = Number(await page.getAttribute("#timeline-slider", "min"));
    assert.ok(oldest < held - back, `the oldest flip kept, ${oldest}`);
    await waitFor(page, (f) => window.stackelPage.historyFlip === f, oldest);
    assert.equal(records(await save(page, "slid.jsonl")).at(-2).n, oldest);

    // Once the run goes on, Save run saves up to the flip shown again.
    await page.keyboard.press("p");
    await waitFor(page, (f) => window.stackelPage.shownFlip > f + 30 && window.stackelPage.historyFlip === null, held);
    const after = records(await save(page, "gone-on.jsonl")).at(-2);
    assert.ok(after.op === "Flip" && after.n > held + 30, `saved to flip ${after.n}`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a damaged or foreign file ends with the program's line, one too large is refused unread", async () => {
  // A short run recorded natively, its line 200 damaged.
  const good = path.join(site.scratch, "short.jsonl");
  runNative(["--headless", "--seed", "3", "--frames", "300", "--trace", good]);
  const lines = fs.readFileSync(good, "utf8").split("\n");
  lines[199] = lines[199].slice(0, 12);
  const damaged = Buffer.from(lines.join("\n"));
  const { page, errors, close } = await open();
  try {
    const cases = [
      { name: "damaged.jsonl", bytes: damaged, says: "line 200: damaged, it is no record of the trace" },
      {
        name: "picture.png",
        bytes: fs.readFileSync(path.join(__dirname, "../../docs/scene.png")),
        says: "line 1: damaged",
      },
      { name: "empty.jsonl", bytes: Buffer.alloc(0), says: "line 1: the trace ends here, cut short" },
    ];
    for (const { name, bytes, says } of cases) {
      await page.setInputFiles("#open-file", { name, mimeType: "application/octet-stream", buffer: bytes });
      await replayEnded(page, name);
      assert.equal(await page.evaluate(() => window.stackelPage.exitCode), 1, name);
      // Save run saves this run, to its last flip: a run left before its first has none.
      const flips = await page.evaluate(() => window.stackelPage.flips);
      assert.equal(await page.isDisabled("#save-run"), flips === 0, name);
      // The program's one line, as the native program says it of the same file, and its status.
      fs.writeFileSync(path.join(site.scratch, name), bytes);
      const native = spawnSync(nativeProgram, ["--headless", "--replay", name], {
        cwd: site.scratch,
        encoding: "utf8",
      });
      assert.equal(native.status, 1, name);
      assert.ok(native.stderr.includes(`${name} ${says}`), native.stderr);
      assert.equal(
        await page.textContent("#status"),
        `${native.stderr.trim().replace(name, `/runs/${name}`)} (status 1)`,
      );
    }
    // Over 192 MiB (a file of one part many times over, so that the test holds little of it):
    // refused by its size, no run started.
    const flips = await page.evaluate(() => window.stackelPage.flips);
    const refused = await page.evaluate(() => {
      const part = new Blob([new Uint8Array(1 << 20)]);
      const data = new DataTransfer();
      data.items.add(new File(Array(193).fill(part), "huge.jsonl"));
      const dropped = new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true });
      document.body.dispatchEvent(dropped);
      return dropped.defaultPrevented;
    });
    assert.equal(refused, true);
    await waitFor(page, () => document.getElementById("status").textContent.startsWith("huge.jsonl is not opened"));
    assert.match(await page.textContent("#status"), /193\.0 MiB, more than the 192 MiB/);
    assert.equal(await page.evaluate(() => window.stackelPage.flips), flips);
    assert.equal(await page.evaluate(() => window.stackelPage.state), "ended");
    // Still usable: the good run replays to its trace.
    await page.setInputFiles("#open-file", good);
    await replayEnded(page, "short.jsonl");
    assert.equal(await page.evaluate(() => window.stackelPage.exitCode), 0);
    assert.ok((await pageTrace(page)).equals(fs.readFileSync(good)));
    assert.deepEqual(
      errors.filter((e) => !e.startsWith("error: stackel: /runs/")),
      [],
    );
  } finally {
    await close();
  }
});
