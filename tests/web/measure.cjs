// The web version's figures: the bytes the page transfers, the time from navigation to the
// first title-screen frame, a scene frame's cost in WebAssembly (under node and in the page)
// beside the native program's in the same run, and the page's CPU share at 60 Hz in headless
// Chromium. Run by scripts/measure-web.sh after scripts/build-web.sh.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { site, serveSite, launch, runNative, runNode } = require("./site.cjs");

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// CPU seconds of every process below this one (the browser and its helpers).
function childCpuSeconds() {
  const parents = new Map();
  const cpu = new Map();
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(pid), Number(fields[1]));
      cpu.set(Number(pid), Number(fields[11]) + Number(fields[12]));
    } catch {
      // the process has gone
    }
  }
  let total = 0;
  for (const [pid, ticks] of cpu) {
    for (let p = parents.get(pid); p; p = parents.get(p)) {
      if (p === process.pid) {
        total += ticks;
        break;
      }
    }
  }
  return total / 100;  // USER_HZ
}

// A scene frame's cost: runs of 1300 and 4300 flips (the title screen lasts 1200) differ by
// 3000 scene flips; the difference of their times over 3000, median of the repetitions.
const kShort = 1300;
const kLong = 4300;
function timed(run) {
  const start = process.hrtime.bigint();
  run();
  return Number(process.hrtime.bigint() - start) / 1e6;
}
async function frameCosts(server, browser, repetitions) {
  const options = (frames) => ["--headless", "--seed", "7", "--frames", String(frames)];
  const page = await browser.newPage();
  const inPage = async (frames) => {
    await page.goto(server.url + "?args=" + encodeURIComponent(options(frames).join(" ")));
    await page.waitForFunction(() => window.stackelPage.state === "ended", null, { timeout: 120000 });
    // From main to the end, so that loading the page is not counted.
    return page.evaluate(() => window.stackelPage.endMs - window.stackelPage.mainMs);
  };
  const costs = { native: [], node: [], page: [] };
  for (let i = 0; i < repetitions; ++i) {
    costs.native.push(timed(() => runNative(options(kLong))) - timed(() => runNative(options(kShort))));
    const node = (frames) => runNode(options(frames));
    costs.node.push(timed(() => node(kLong)) - timed(() => node(kShort)));
    costs.page.push((await inPage(kLong)) - (await inPage(kShort)));
  }
  await page.close();
  const perFrame = (list) => (median(list) * 1000) / (kLong - kShort);  // microseconds
  return { native: perFrame(costs.native), node: perFrame(costs.node), page: perFrame(costs.page) };
}

async function main() {
  const server = await serveSite();
  const browser = await launch();
  try {
    // Transfer and first frame: a visitor's load, the cover clicked as soon as it can be.
    const loads = [];
    for (let i = 0; i < 5; ++i) {
      const context = await browser.newContext();
      const page = await context.newPage();
      let bytes = 0;
      page.on("response", (response) => {
        bytes += Number(response.headers()["content-length"] || 0);
      });
      await page.goto(server.url);
      await page.waitForFunction(() => window.stackelPage.state === "ready");
      const readyMs = await page.evaluate(() => performance.now());
      await page.click("#cover");
      await page.waitForFunction(() => window.stackelPage.firstFrameMs !== null);
      loads.push({ bytes, readyMs, firstFrameMs: await page.evaluate(() => window.stackelPage.firstFrameMs) });
      await context.close();
    }
    const raw = ["index.html", "page.js", "runner.js", "style.css", "icon.svg", "stackel.js"]
      .reduce((sum, name) => sum + fs.statSync(path.join(site, name)).size, 0);
    const unpacked = fs.readdirSync(path.join(site, "../wasm")).includes("stackel.wasm")
      ? fs.statSync(path.join(site, "../wasm/stackel.wasm")).size : 0;
    console.log(`transfer: ${loads[0].bytes} bytes (the page's files ${raw}, stackel.wasm.gz ` +
                `${fs.statSync(path.join(site, "stackel.wasm.gz")).size} of ${unpacked}, assets.gz ` +
                `${fs.statSync(path.join(site, "assets.gz")).size})`);
    console.log(`navigation to the cover ready: ${median(loads.map((l) => l.readyMs)).toFixed(0)} ms; ` +
                `to the first title-screen frame with the cover clicked at once: ` +
                `${median(loads.map((l) => l.firstFrameMs)).toFixed(0)} ms (medians of 5)`);

    // CPU share at 60 Hz: the title screen from 5 s to 15 s, the scene from 25 s to 35 s.
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.stackelPage.state === "ready");
    await page.click("#cover");
    const share = async (fromSeconds, toSeconds) => {
      await page.waitForTimeout(fromSeconds * 1000 - (Date.now() - started));
      const cpu0 = childCpuSeconds();
      const flips0 = await page.evaluate(() => window.stackelPage.flips);
      const t0 = Date.now();
      await page.waitForTimeout((toSeconds - fromSeconds) * 1000);
      const seconds = (Date.now() - t0) / 1000;
      const flips = (await page.evaluate(() => window.stackelPage.flips)) - flips0;
      return { percent: ((childCpuSeconds() - cpu0) / seconds) * 100, hz: flips / seconds };
    };
    const started = Date.now();
    const title = await share(5, 15);
    const scene = await share(25, 35);
    await context.close();
    console.log(`CPU of the browser's processes at ${title.hz.toFixed(1)} flips a second: ` +
                `${title.percent.toFixed(1)} % of a core on the title screen, ` +
                `${scene.percent.toFixed(1)} % in the scene (${scene.hz.toFixed(1)} flips a second)`);

    const costs = await frameCosts(server, browser, 3);
    console.log(`a scene frame (update, composition, sound, headless): native ${costs.native.toFixed(0)} us, ` +
                `WebAssembly under node ${costs.node.toFixed(0)} us (${(costs.node / costs.native).toFixed(2)}x), ` +
                `in the page ${costs.page.toFixed(0)} us (${(costs.page / costs.native).toFixed(2)}x) ` +
                `(${os.cpus().length} processors, medians of 3)`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
