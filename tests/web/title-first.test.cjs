// The title first: before the first title picture the page fetches only what the title needs
// (the page, the WebAssembly, assets.gz with the title's picture, the sounds and the fonts);
// scene.gz, the scene's pictures, is asked for once that picture is shown, and a run whose
// scene pack comes late waits for it and still gives the native trace.
"use strict";
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { test } = require("node:test");
const { openSite, openPage, runNative } = require("./site.cjs");

const web = openSite({ browser: "display", scratch: "stackel-title-" });

// Holds scene.gz back for `holdMs` after it is asked for; resolves `asked` with the time.
async function holdScene(page, holdMs) {
  const asked = {};
  await page.route("**/scene.gz", async (route) => {
    asked.at = Date.now();
    await new Promise((resolve) => setTimeout(resolve, holdMs));
    await route.continue();
  });
  return asked;
}

test("a scene pack held back makes the program wait, and the page's headless trace is the native one", async () => {
  const script = ["--seed", "11", "--frames", "1500", "--click", "1300:235,334", "--key", "1400:120"];
  const nativeTrace = path.join(web.scratch, "native.jsonl");
  runNative(["--headless", ...script, "--trace", nativeTrace]);
  const query = "?args=" + encodeURIComponent(["--headless", ...script, "--trace", "/out/trace.jsonl"].join(" "));
  let asked;
  const { page, errors, close } = await openPage(web.browser, web.server.url + query, {
    console: [],
    prepare: async (opened) => (asked = await holdScene(opened, 1500)),
  });
  try {
    await page.waitForFunction(() => window.stackelPage.state === "ended", null, { timeout: 60000 });
    assert.ok(asked.at, "the page asked for the scene's pictures");
    const trace = await page.evaluate(() => Array.from(window.stackelPage.files["/out/trace.jsonl"]));
    assert.ok(Buffer.from(trace).equals(fs.readFileSync(nativeTrace)), "the page's trace differs from the native one");
    assert.equal(await page.evaluate(() => window.stackelPage.exitCode), 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The budgets: before the first title picture the page, the program and the title screen's
// picture, sounds and fonts, within 430 kB; the whole session through the scene (nothing more
// is asked for once the scene's pictures have come) within 800 kB. The page-load table
// (docs/performance.md) keeps the figures over three networks.
test("before the first title picture the page asks only for what the title needs, 430 kB; 800 kB in all", async (t) => {
  const requests = [];
  let asked;
  const { page, close } = await openPage(web.browser, web.server.url, {
    console: [],
    prepare: async (opened) => {
      opened.on("request", (request) => requests.push({ request, at: Date.now() }));
      asked = await holdScene(opened, 3000);
    },
    goto: { waitUntil: "commit" },
  });
  try {
    await page.waitForFunction(() => !document.getElementById("cover").disabled);
    await page.click("#cover");
    await page.waitForFunction(() => window.stackelPage.firstFrameMs !== null, null, { timeout: 20000 });
    const firstFrameAt = await page.evaluate(() => performance.timeOrigin + window.stackelPage.firstFrameMs);
    const sent = async ({ request }) =>
      Number((await (await request.response())?.allHeaders())?.["content-length"] || 0);
    const before = requests.filter((r) => r.at <= firstFrameAt);
    let bytes = 0;
    for (const r of before) bytes += await sent(r);
    const names = before.map((r) => new URL(r.request.url()).pathname.slice(1) || "index.html");
    t.diagnostic(`before the first title picture: ${bytes} bytes: ${names.join(", ")}`);
    // The page, its modules and style, the WebAssembly, assets.gz (the title's picture, the
    // sounds, the fonts) and the icon; the scene's pictures and the source panel's parts come
    // later (their bytes over three networks are docs/performance.md's page-load table).
    const title = /^(index\.html|page\/[a-z-]+\.(js|css|svg)|shared\/[a-z-]+\.js|stackel\.(js|wasm)|assets\.gz)$/;
    assert.deepEqual(
      names.filter((name) => !title.test(name)),
      [],
    );
    assert.ok(!names.includes("page/source-panel.js") && !names.includes("sources.gz"), "no source panel yet");
    assert.ok(bytes <= 430 * 1000, `${bytes} bytes before the first title picture`);
    // It is asked for at once after it, and the scene comes while the title shows.
    const sceneCame = page.waitForEvent("requestfinished", {
      predicate: (request) => request.url().endsWith("/scene.gz"),
      timeout: 20000,
    });
    await page.waitForFunction(() => window.stackelPage.flips > 30);
    assert.ok(asked.at, "scene.gz is asked for while the title shows");
    await sceneCame;
    let total = 0;
    for (const r of requests) total += await sent(r);
    t.diagnostic(`the whole session through the scene: ${total} bytes in ${requests.length} requests`);
    assert.ok(total <= 800 * 1000, `${total} bytes in all`);
  } finally {
    await close();
  }
});

// The modules of the first load are asked for at once (modulepreload), not one level of
// imports after another: the list in index.html is main.js's static imports, every level.
test("index.html preloads every module main.js imports, and no other", () => {
  const web = path.join(__dirname, "../../web");
  const html = fs.readFileSync(path.join(web, "page/index.html"), "utf8");
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]).sort();
  // The site's layout: index.html and stackel.js at the top, page/ and shared/ beside them.
  const onDisk = (name) => (name === "stackel.js" ? null : path.join(web, name));
  const imported = new Set(["page/main.js"]);
  for (const name of imported) {
    const file = onDisk(name);
    if (!file) continue;
    for (const [, from] of fs.readFileSync(file, "utf8").matchAll(/^(?:import|export)\b[^;]*?from "([^"]+)";/gms)) {
      imported.add(path.posix.normalize(path.posix.join(path.posix.dirname(name), from)));
    }
  }
  assert.deepEqual(preloaded, [...imported].sort());
});
