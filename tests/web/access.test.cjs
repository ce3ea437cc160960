// The page for everyone: axe-core (WCAG 2.x A and AA) finds nothing in any state of the page;
// a keyboard alone reaches and presses every control; the step view and the views' changes
// are said through the live region; the sounds have captions; a phone reads the views'
// texts zoomed; the picture keeps its size when the panel opens; less motion is offered at
// the start; the guide's page is there with its pictures, and its links lead somewhere.
"use strict";
const assert = require("node:assert/strict");
const path = require("path");
const { test } = require("node:test");
const { openSite, openPage: openSitePage } = require("./site.cjs");
const { axeViolations } = require("./axe.cjs");

const shots = process.env.STACKEL_WEB_SHOTS; // a folder for the screenshots, when given
// Refreshes as fast as the page can draw, so that the scene comes within seconds.
const web = openSite();

const openPage = (options = {}, query = "") =>
  openSitePage(web.browser, web.server.url + query, {
    context: { viewport: { width: 1280, height: 800 }, ...options },
    ready: true,
  });
const told = (page) => page.evaluate(() => window.stackelPage.told());
const waitTold = (page, check) => page.waitForFunction(check, null, { timeout: 60000 });
const flips = (page, n) => page.waitForFunction((f) => window.stackelPage.flips > f, n, { timeout: 30000 });

test("axe-core finds nothing on the cover, the title, the scene, each view, the panels and the goodbye", async () => {
  const { page, errors, close } = await openPage();
  const found = {};
  const check = async (state) => {
    found[state] = await axeViolations(page);
  };
  try {
    await check("cover");
    await page.click("#cover");
    await flips(page, 5);
    await check("title");
    await waitTold(page, () => window.stackelPage.told()?.screen === "scene");
    await check("scene");
    for (const [key, state, done] of [
      ["x", "x-ray", () => window.stackelPage.told().view === "xray"],
      ["e", "exploded", () => window.stackelPage.told().view === "exploded"],
      ["e", null, () => window.stackelPage.told().view === "none"],
      ["s", "slow motion", () => window.stackelPage.told().slow],
      ["s", null, () => !window.stackelPage.told().slow],
      // Paused, with the timeline shown under the picture.
      ["p", "paused", () => window.stackelPage.told().paused && document.getElementById("timeline")?.hidden === false],
      ["c", "step view and source panel", () => window.stackelPage.told().stepping],
      ["c", null, () => !window.stackelPage.told().stepping],
      ["h", "help panel", () => window.stackelPage.told().help],
      ["h", null, () => !window.stackelPage.told().help],
      ["p", null, () => !window.stackelPage.told().paused],
      [" ", "goodbye", () => window.stackelPage.told().screen === "goodbye"],
    ]) {
      await page.keyboard.press(key === " " ? "Space" : key);
      await waitTold(page, done);
      if (state) await check(state);
    }
    assert.deepEqual(found, Object.fromEntries(Object.keys(found).map((state) => [state, []])));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a keyboard alone: Tab reaches each control in order, the focus shows, Space presses the button", async () => {
  const { page, errors, close } = await openPage();
  try {
    // The cover first; Enter starts the demo.
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "cover");
    await page.keyboard.press("Enter");
    await flips(page, 5);
    // The picture takes the focus from the cover; Tab goes through the controls in the
    // order they stand, each showing its focus.
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    const order = [];
    for (let i = 0; i < 12; ++i) {
      await page.keyboard.press("Tab");
      order.push(
        await page.evaluate(() => {
          const e = document.activeElement;
          return `${e.textContent.trim()}${getComputedStyle(e).outlineStyle === "none" ? " (no focus shown)" : ""}`;
        }),
      );
    }
    assert.deepEqual(order, [
      "Space bar",
      "Sound on",
      "Captions",
      "Full screen",
      "Zoom",
      "X-ray",
      "Exploded",
      "Pause",
      "One flip",
      "Slow",
      "Step view",
      "Help",
    ]);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    if (shots) await page.screenshot({ path: path.join(shots, "keyboard-focus.png") });
    // Space on the focused X-ray button presses it, and the space bar does not reach the
    // program (no goodbye).
    await page.focus('#views button[data-key="x"]');
    await page.keyboard.press("Space");
    await waitTold(page, () => window.stackelPage.told().view === "xray");
    assert.equal(await page.getAttribute('#views button[data-key="x"]', "aria-pressed"), "true");
    await page.keyboard.press("Enter");
    await waitTold(page, () => window.stackelPage.told().view === "none");
    assert.equal(await page.getAttribute('#views button[data-key="x"]', "aria-pressed"), "false");
    // Pause by its button; the status line says so, not "click her".
    await page.focus('#views button[data-key="p"]');
    await page.keyboard.press("Space");
    await waitTold(page, () => window.stackelPage.told().paused);
    assert.match(await page.textContent("#status"), /^Paused/);
    await page.keyboard.press("Space");
    await waitTold(page, () => !window.stackelPage.told().paused);
    // With the picture focused, its keys reach the program: E for the exploded view.
    await page.focus("#screen");
    await page.keyboard.press("e");
    await waitTold(page, () => window.stackelPage.told().view === "exploded");
    assert.equal(await page.getAttribute('#views button[data-key="e"]', "aria-pressed"), "true");
    assert.notEqual((await told(page)).screen, "goodbye");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("the live region says the step view's call, its code and line, and the views' changes", async (t) => {
  const { page, errors, close } = await openPage();
  try {
    await page.click("#cover");
    await waitTold(page, () => window.stackelPage.told()?.screen === "scene");
    await page.evaluate(() => (window.stackelPage.announced.length = 0));
    await page.keyboard.press("c");
    await waitTold(page, () => window.stackelPage.told().stepping);
    await page.click("#step-controls button[data-key='.']");
    await page.waitForFunction(() => window.stackelPage.announced.some((a) => a.startsWith("Call 2 ")));
    await page.click("#step-controls button[data-key=',']");
    await page.waitForFunction(() => window.stackelPage.announced.filter((a) => a.startsWith("Call 1 ")).length === 2);
    await page.keyboard.press("c");
    await waitTold(page, () => !window.stackelPage.told().stepping);
    await page.waitForFunction(() => window.stackelPage.announced.at(-1).includes("Step view off"));
    const said = await page.evaluate(() => window.stackelPage.announced);
    t.diagnostic(`the live region, in order:\n${said.join("\n")}`);
    assert.match(said[0], /^Step view on\.$/);
    assert.match(
      said[1],
      /^Call 1 of \d+: BackBuffer\.BltColorFill .*\. src\/render\/compositor\.cpp line \d+: .*BltColorFill/,
    );
    assert.match(said[2], /^Call 2 of \d+: BackBuffer\.Blt.*background\.bmp.*line \d+: /);
    assert.match(said[3], /^Call 1 of /);
    assert.equal(await page.textContent("#announce"), said.at(-1));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("captions: each sound as it starts, a bounce with the side it is heard from", async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.click("#captions-button");
    assert.equal(await page.getAttribute("#captions-button", "aria-pressed"), "true");
    await page.click("#cover");
    await page.waitForFunction(() => document.querySelector("#captions li")?.textContent === "music");
    await page.waitForFunction(
      () => [...document.querySelectorAll("#captions li")].some((li) => li.textContent.startsWith("bounce")),
      null,
      { timeout: 60000 },
    );
    const bounce = await page.evaluate(() => {
      const li = [...document.querySelectorAll("#captions li")].find((l) => l.textContent.startsWith("bounce"));
      return { text: li.textContent, side: li.className };
    });
    assert.match(bounce.text, /^bounce, (left|centre|right)$/);
    assert.equal(bounce.side, bounce.text.split(", ")[1]);
    // A caption stands on the side it is heard from.
    const [caption, picture] = await Promise.all([
      page.locator("#captions li", { hasText: "bounce" }).first().boundingBox(),
      page.locator("#screen").boundingBox(),
    ]);
    if (bounce.side === "left") assert.ok(caption.x < picture.x + picture.width / 3);
    if (bounce.side === "right") assert.ok(caption.x + caption.width > picture.x + (2 * picture.width) / 3);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("the picture keeps its size when the panel opens, and the current call's line is wholly in view", async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.click("#cover");
    await flips(page, 5);
    const before = await page.locator("#screen").boundingBox();
    assert.ok(before.width > 940 && before.height > 700, `${before.width} x ${before.height}`);
    await page.keyboard.press("c");
    await page.waitForSelector("#source-panel:not([hidden]) .current");
    const afterOpen = await page.locator("#screen").boundingBox();
    assert.deepEqual(afterOpen, before);
    const panel = await page.locator("#source-panel").boundingBox();
    assert.ok(panel.x >= before.x + before.width - 1, "beside the picture");
    const fits = await page.evaluate(() => {
      const line = document.querySelector("#source-code .current").getBoundingClientRect();
      const pane = document.querySelector("#source-code").getBoundingClientRect();
      return line.top >= pane.top && line.bottom <= pane.bottom && line.right <= pane.right + 1;
    });
    assert.ok(fits, "the current line is wholly in the code pane");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a phone: the views' texts zoomed to 11 CSS px, the panel's texts too, a pinch while paused", async () => {
  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  const { page, errors, close } = await openPage(phone);
  try {
    await page.tap("#cover");
    await flips(page, 5);
    await page.tap('#views button[data-key="c"]');
    await waitTold(page, () => window.stackelPage.told()?.stepping);
    await page.tap("#zoom");
    assert.equal(await page.getAttribute("#zoom", "aria-pressed"), "true");
    // The views draw their smallest texts at 7 points (9.33 of the picture's pixels,
    // overlay.cpp's FigureFont).
    const scale = await page.evaluate(() => document.getElementById("screen").getBoundingClientRect().width / 640);
    assert.ok(
      (scale * (7 * 96)) / 72 >= 11,
      `the views' smallest text at ${((scale * 7 * 96) / 72).toFixed(1)} CSS px`,
    );
    // Every text of the page that shows is at least 11 CSS px.
    const small = await page.evaluate(() =>
      [...document.querySelectorAll("body *")]
        .filter((e) => e.checkVisibility?.() && [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()))
        .filter((e) => parseFloat(getComputedStyle(e).fontSize) < 11)
        .map((e) => `${e.tagName}#${e.id}.${e.className}: ${getComputedStyle(e).fontSize}`),
    );
    assert.deepEqual(small, []);
    assert.ok(await page.isVisible("#step-controls button[data-key='.']"), "Next call on the phone");
    // Paused (the step view pauses), a pinch zooms into the picture.
    // (Chromium gives "pan-x pan-y pinch-zoom" as "manipulation".)
    assert.match(
      await page.evaluate(() => getComputedStyle(document.getElementById("screen")).touchAction),
      /pinch-zoom|manipulation/,
    );
    if (shots) await page.screenshot({ path: path.join(shots, "phone-step-view-zoomed.png"), fullPage: true });
    await page.tap("#zoom");
    if (shots) await page.screenshot({ path: path.join(shots, "phone-step-view.png"), fullPage: true });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("with less motion asked for, the cover offers to start paused or in slow motion", async () => {
  const { page, errors, close } = await openPage({ reducedMotion: "reduce" });
  try {
    assert.ok(await page.isVisible("#calm-start"));
    assert.match(await page.textContent("#calm-start"), /less motion/);
    await page.click("#start-paused");
    await flips(page, 0);
    await waitTold(page, () => window.stackelPage.told()?.paused);
    assert.match(await page.textContent("#status"), /^Paused/);
    assert.equal(await page.isHidden("#calm-start"), true);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The guide links what stands beside it in the repository; on the site each link within the
// site leads to a file there, and each #place to a part of the page.
test("the guide's page: every link within the site leads to a file there or a place on the page", async () => {
  const { page, close } = await openSitePage(web.browser, web.server.url + "how-a-frame-is-made.html", {
    console: [],
  });
  try {
    const links = await page.$$eval("a[href], img[src], link[href]", (elements) =>
      elements.map((e) => ({ text: e.textContent, url: e.href || e.src })),
    );
    assert.ok(links.filter((link) => link.url.endsWith(".json")).length >= 6, "the guide's listings");
    const broken = [];
    for (const { text, url } of links) {
      const target = new URL(url);
      if (target.origin !== new URL(web.server.url).origin) continue;
      target.hash = "";
      const response = await page.request.get(target.href);
      if (!response.ok()) broken.push(`${text}: ${url}: ${response.status()}`);
      const place = new URL(url).hash.slice(1);
      if (place && target.href === page.url()) {
        const there = await page.evaluate((id) => document.getElementById(id) !== null, decodeURIComponent(place));
        if (!there) broken.push(`${text}: ${url}: no such place on the page`);
      }
    }
    assert.deepEqual(broken, []);
  } finally {
    await close();
  }
});

test("the guide's page: made from its Markdown, every picture there, nothing for axe-core", async () => {
  const failed = [];
  const { page, close } = await openSitePage(web.browser, web.server.url + "how-a-frame-is-made.html", {
    context: { viewport: { width: 390, height: 844 } },
    console: [],
    prepare: (opened) =>
      opened.on("response", (response) => {
        if (!response.ok()) failed.push(response.url());
      }),
  });
  try {
    assert.equal(await page.textContent("h1"), "How a frame is made");
    const pictures = await page.$$eval("img", (images) =>
      images.map((image) => ({
        src: image.getAttribute("src"),
        width: image.naturalWidth,
        alt: image.alt,
        shown: image.clientWidth,
      })),
    );
    assert.ok(pictures.length >= 10, "the guide's pictures");
    for (const picture of pictures) {
      assert.ok(picture.width > 0, `${picture.src} loads`);
      assert.ok(picture.alt.length > 0, `${picture.src} says what it shows`);
      assert.ok(picture.shown <= 390, `${picture.src} fits a phone's width`);
    }
    assert.deepEqual(failed, []);
    assert.deepEqual(await axeViolations(page), []);
    assert.equal(await page.getAttribute("nav a", "href"), "./");
  } finally {
    await close();
  }
});
