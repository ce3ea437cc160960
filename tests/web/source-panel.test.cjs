// The frame call by call in the web version: the page's source panel shows the current call's
// line of the program, scrolled to and highlighted, beside the picture on a wide screen and
// below it on a phone, and a click on a call in its list or on a marked line steps there;
// --capture under node writes the native listing and pictures of the same frame.
// Run by scripts/test-web.sh after scripts/build-web.sh.
"use strict";
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { test } = require("node:test");
const { root, openSite, openPage, runNative, runNode } = require("./site.cjs");

const web = openSite({ scratch: "stackel-source-" });

const sourceLine = (file, line) => fs.readFileSync(path.join(root, file), "utf8").split("\n")[line - 1];

async function openRunning(viewport) {
  const opened = await openPage(web.browser, web.server.url, {
    context: { viewport },
    console: ["error"],
    ready: true,
  });
  await opened.page.click("#cover");
  await opened.page.waitForFunction(() => window.stackelPage.shownFlip > 1300, null, { timeout: 30000 });
  return opened;
}

// Waits until the panel shows call `shown` (from 0) and gives what it shows of it.
async function panelAt(page, shown) {
  await page.waitForFunction(
    (k) =>
      window.stackelPage.source &&
      window.stackelPage.source.shown === k &&
      document.querySelector("#source-calls li.current") &&
      document.querySelector("#source-code .current"),
    shown,
    { timeout: 5000 },
  );
  return page.evaluate(() => ({
    source: window.stackelPage.source,
    current: document.querySelector("#source-code .current")?.textContent,
    listed: [...document.querySelectorAll("#source-calls li")].findIndex((li) => li.classList.contains("current")),
    site: document.getElementById("source-site").textContent,
    visible: (() => {
      const line = document.querySelector("#source-code .current");
      const pane = document.getElementById("source-code").getBoundingClientRect();
      const box = line && line.getBoundingClientRect();
      return !!box && box.top >= pane.top && box.bottom <= pane.bottom;
    })(),
  }));
}

test("the source panel shows the current call's line, and a click on the list or a line steps there", async () => {
  const { page, errors, close } = await openRunning({ width: 1500, height: 820 });
  try {
    assert.equal(await page.isHidden("#source-panel"), true, "no panel while no view is on");
    await page.keyboard.press("c");
    let at = await panelAt(page, 0);
    assert.equal(at.source.file, "src/render/compositor.cpp");
    assert.match(at.current, /BackBuffer->BltColorFill\(/);
    assert.equal(at.current.slice(String(at.source.line).length), sourceLine(at.source.file, at.source.line) + "\n");
    assert.equal(at.listed, 0);
    assert.ok(at.visible, "the current line is scrolled into view");
    for (let i = 0; i < 4; ++i) await page.keyboard.press("Period");
    at = await panelAt(page, 4);
    assert.match(at.current, /->Blt\(/);
    // The ball's call is made by a helper: the line that called it follows.
    assert.match(
      at.site,
      /^BackBuffer\.Blt .*\s—\s+src\/render\/compositor\.cpp:\d+(, called from src\/render\/compositor\.cpp:\d+: if \(Stackel == \d\) blitBall\(\);)?$/,
    );

    // A click on the list's seventh call, a text, drawn by the helper in screen_text.h.
    await page.click("#source-calls li:nth-child(7) button");
    at = await panelAt(page, 6);
    assert.equal(at.source.file, "src/render/screen_text.h");
    assert.match(at.current, /->DrawText\(/);
    assert.equal(at.listed, 6);
    assert.ok(at.visible);
    // Back and forth by the arrows, then a click on a marked line: the backdrop's blit.
    await page.keyboard.press("ArrowLeft");
    await panelAt(page, 5);
    await page.keyboard.press("Home");
    await panelAt(page, 0);
    const backdrop = await page.evaluate(() =>
      [...document.querySelectorAll("#source-code .call")].findIndex((l) => l.textContent.includes("BackdropSurface")),
    );
    assert.ok(backdrop >= 0, "the backdrop's line is marked as a call");
    await page.locator("#source-code .call").nth(backdrop).click();
    at = await panelAt(page, 1);
    assert.match(at.current, /BackdropSurface/);

    // The panel stands beside the picture.
    const canvas = await page.locator("#screen").boundingBox();
    const panel = await page.locator("#source-panel").boundingBox();
    assert.ok(panel.x >= canvas.x + canvas.width, "beside the canvas");
    if (process.env.STACKEL_WEB_SHOTS)
      await page.screenshot({ path: path.join(process.env.STACKEL_WEB_SHOTS, "source-panel.png") });

    await page.keyboard.press("c");
    await page.waitForFunction(() => document.getElementById("source-panel").hidden, null, { timeout: 5000 });
    // With the x-ray on, the panel follows the frame's calls, none current, until it is hidden.
    await page.keyboard.press("x");
    await page.waitForFunction(
      () =>
        !document.getElementById("source-panel").hidden &&
        /^The frame's \d+ calls$/.test(document.getElementById("source-title").textContent),
      null,
      { timeout: 5000 },
    );
    assert.ok((await page.locator("#source-code .call").count()) >= 5, "the blits' lines are marked");
    await page.click("#source-hide");
    await page.waitForTimeout(500);
    assert.equal(await page.isHidden("#source-panel"), true, "hidden, it stays hidden while the x-ray is on");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("on a phone the panel stands below the picture and the Step view control opens it", async () => {
  const { page, errors, close } = await openRunning({ width: 390, height: 844 });
  try {
    await page.click("button[data-key=c]");
    await panelAt(page, 0);
    await page.click("#source-calls li:nth-child(3) button");
    const at = await panelAt(page, 2);
    assert.match(at.current, /->Blt\(/);
    assert.ok(at.visible, "the current line is scrolled into view");
    const canvas = await page.locator("#screen").boundingBox();
    const panel = await page.locator("#source-panel").boundingBox();
    assert.ok(panel.y >= canvas.y + canvas.height, "below the canvas");
    assert.ok(panel.x >= 0 && panel.x + panel.width <= 391, "inside the screen's width");
    if (process.env.STACKEL_WEB_SHOTS)
      await page.screenshot({ path: path.join(process.env.STACKEL_WEB_SHOTS, "source-panel-phone.png") });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("--capture in the page's headless mode writes the same listing as the native one", async () => {
  const native = path.join(web.scratch, "native-page");
  runNative(["--headless", "--seed", "1", "--frames", "1254", "--capture", `1254:${native}`]);
  const { page, close } = await openPage(
    web.browser,
    web.server.url + "?args=" + encodeURIComponent("--headless --seed 1 --frames 1254 --capture 1254:/out/frame"),
    { console: [] },
  );
  try {
    await page.waitForFunction(() => window.stackelPage.state === "ended", null, { timeout: 60000 });
    const files = await page.evaluate(() => Object.keys(window.stackelPage.files).sort());
    const listing = await page.evaluate(() =>
      new TextDecoder().decode(window.stackelPage.files["/out/frame/calls.json"]),
    );
    assert.equal(listing, fs.readFileSync(path.join(native, "calls.json"), "utf8"));
    assert.equal(files.filter((name) => name.endsWith(".png")).length, JSON.parse(listing).calls.length);
  } finally {
    await close();
  }
});

test("--capture under node lists the native frame's calls and writes a picture for each", () => {
  const script = ["--headless", "--seed", "1", "--frames", "1254"];
  const native = path.join(web.scratch, "native");
  const node = path.join(web.scratch, "node");
  runNative([...script, "--capture", `1254:${native}`]);
  runNode([...script, "--capture", `1254:${node}`]);
  const listing = (dir) => fs.readFileSync(path.join(dir, "calls.json"), "utf8");
  assert.equal(listing(node), listing(native));
  const pictures = (dir) =>
    fs
      .readdirSync(dir)
      .filter((name) => name.endsWith(".png"))
      .sort();
  assert.deepEqual(pictures(node), pictures(native));
  assert.equal(pictures(node).length, JSON.parse(listing(node)).calls.length);
});
