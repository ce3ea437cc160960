// The step view's edits and a pixel's history in the page, on a phone: the step view's buttons
// step through the calls and edit the frame, and a tap on the picture picks a pixel, whose
// history the source panel lists (the tap is the view's: the program's layer stays).
// Run by scripts/test-web.sh after scripts/build-web.sh.
"use strict";
const assert = require("node:assert/strict");
const { test } = require("node:test");
const { openSite, openPage } = require("./site.cjs");

const web = openSite();

test("on a phone the step view's buttons edit the frame and a tap picks a pixel whose history is listed", async () => {
  const { page, errors, close } = await openPage(web.browser, web.server.url, {
    context: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
    console: [],
    ready: true,
  });
  try {
    await page.tap("#cover");
    await page.waitForFunction(() => window.stackelPage.shownFlip > 1300, null, { timeout: 30000 });
    assert.equal(await page.isHidden("#step-controls"), true, "no step buttons while the step view is off");
    await page.tap("#views button[data-key=c]");
    await page.waitForFunction(() => window.stackelPage.source?.shown === 0, null, { timeout: 5000 });
    assert.equal(await page.isHidden("#step-controls"), false);
    const at = (shown) => page.waitForFunction((k) => window.stackelPage.source?.shown === k, shown, { timeout: 5000 });
    for (let k = 1; k <= 4; ++k) {
      await page.tap("#step-controls button[data-key='.']");
      await at(k);
    }
    // The fifth call is the ball's, which a helper makes: both its lines are named and marked.
    await page.waitForFunction(() => document.querySelectorAll("#source-code .line.from").length === 1, null, {
      timeout: 5000,
    });
    let source = await page.evaluate(() => window.stackelPage.source);
    assert.match(source.from.text, /^if \(Stackel == \d\) blitBall\(\);$/);
    assert.match(await page.textContent("#source-code .line.from"), /if \(Stackel == \d\) blitBall\(\);/);
    assert.match(await page.textContent("#source-site"), /called from src\/render\/compositor\.cpp:\d+: if \(Stackel/);
    // One place earlier: the ball's call, recorded fifth, is drawn fourth, and the panel says so.
    await page.tap("#step-controls button[data-key='[']");
    await page.waitForFunction(() => window.stackelPage.source?.edits.length === 1, null, { timeout: 5000 });
    source = await page.evaluate(() => window.stackelPage.source);
    assert.deepEqual(source.edits, ["move:5:4"]);
    assert.equal(source.shown, 3);
    assert.equal(source.call, 4);
    assert.match(await page.textContent("#source-edits"), /move:5:4/);

    // A tap on the sky picks that pixel: the backdrop gave its colour, and the tap did not
    // reach the program, which would have written a Click in its trace.
    const box = await page.locator("#screen").boundingBox();
    await page.touchscreen.tap(box.x + (box.width * 300) / 640, box.y + (box.height * 100) / 480);
    await page.waitForFunction(() => window.stackelPage.source?.pixel, null, { timeout: 5000 });
    source = await page.evaluate(() => window.stackelPage.source);
    assert.equal(source.pixel.history.length, 9);
    assert.deepEqual(
      source.pixel.history.map((s) => s.call),
      [1, 2, 3, 5, 4, 6, 7, 8, 9],
      "in the order drawn",
    );
    const written = source.pixel.history.filter((s) => s.outcome === "written").map((s) => s.call);
    assert.deepEqual(written, [1, 2], "the clear and the backdrop");
    assert.equal(await page.locator("#source-pixel tr").count(), 9);
    assert.match(await page.textContent("#source-pixel tr.final"), /background\.bmp/);

    await page.tap("#step-controls button[data-key=u]");
    await page.waitForFunction(() => window.stackelPage.source?.edits.length === 0, null, { timeout: 5000 });
    assert.equal(await page.isHidden("#source-edits"), true);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
