// The page for everyone: axe-core (WCAG 2.x A and AA) finds nothing on each state of the
// page, and the guide's page is there with its pictures.
"use strict";
const assert = require("node:assert/strict");
const { test, before, after } = require("node:test");
const { serveSite, launch } = require("./site.cjs");
const { axeViolations } = require("./axe.cjs");

let server;
let browser;
before(async () => {
  server = await serveSite();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

test("the guide's page: made from its Markdown, every picture there, nothing for axe-core", async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  const page = await context.newPage();
  const failed = [];
  page.on("response", (response) => {
    if (!response.ok()) failed.push(response.url());
  });
  try {
    await page.goto(server.url + "how-a-frame-is-made.html");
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
    await context.close();
  }
});
