// Takes the README's picture of the web page (docs/web-page.png): the built site served on
// the loopback address, Chromium at a laptop's window size, the start cover clicked, and the
// page shown once the demo has been in the scene for some seconds, with the ball in flight and
// the status line's rate measured (the title screen takes its 20 seconds first).
// Usage: node tests/web/docs-picture.cjs OUT.png  (scripts/make-docs-pictures.sh --web)
"use strict";
const { serveSite, launch } = require("./site.cjs");

async function main() {
  const out = process.argv[2];
  if (!out) throw new Error("usage: docs-picture.cjs OUT.png");
  const server = await serveSite();
  const browser = await launch();
  try {
    const context = await browser.newContext({ viewport: { width: 1000, height: 640 } });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForSelector("#cover");
    await page.click("#cover");
    await page.waitForFunction(() => window.stackelPage.flips > 1560, null, { timeout: 90000 });
    await page.screenshot({ path: out });
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`docs-picture: ${error.message}`);
  process.exit(1);
});
