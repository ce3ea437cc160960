// The web version's figures: the bytes the page transfers, the time from navigation to the
// first title-screen frame, a scene frame's cost in WebAssembly (under node and in the page)
// beside the native program's in the same run, and the page's CPU share at 60 Hz in headless
// Chromium at two screen sizes beside a bare canvas page's (tests/web/baseline/). Run by
// scripts/measure-web.sh after scripts/build-web.sh.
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
  return total / 100; // USER_HZ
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
  const perFrame = (list) => (median(list) * 1000) / (kLong - kShort); // microseconds
  return { native: perFrame(costs.native), node: perFrame(costs.node), page: perFrame(costs.page) };
}

// A page with nothing but a canvas, which puts its first 640 x 480 picture at its first
// refresh: the least any page's first frame can take here. It is served from the test's
// route, so its figure holds no transfer to speak of.
const kBarePage = `<!doctype html><canvas id="c" width="640" height="480"></canvas><script>
requestAnimationFrame(() => {
  const context = document.getElementById("c").getContext("2d", { alpha: false });
  const image = new ImageData(640, 480);
  for (let i = 0; i < image.data.length; ++i) image.data[i] = i & 255;
  context.putImageData(image, 0, 0);
  window.firstFrameMs = performance.now();
});
</script>`;

// The networks the load is measured over: the loopback address as it is, and Chromium's
// DevTools throttling of every request (latency, then the throughput).
const kNetworks = [
  { name: "localhost" },
  { name: "20 Mbit/s, 20 ms", megabits: 20, latency: 20 },
  { name: "1.6 Mbit/s, 150 ms", megabits: 1.6, latency: 150 },
];

// One visitor's load of the site over a network, the cover clicked as soon as it is offered:
// the times from navigation to the cover and to the first title picture, the bytes of the
// requests made before that picture, and of every request until the scene's pictures have
// come (the whole session through the scene: nothing more is asked for after them).
async function siteLoad(server, browser, network) {
  const context = await browser.newContext();
  const page = await context.newPage();
  if (network.megabits) {
    const cdp = await context.newCDPSession(page);
    const throughput = (network.megabits * 1e6) / 8;
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false,
      latency: network.latency,
      downloadThroughput: throughput,
      uploadThroughput: Math.min(throughput, 750e3 / 8),
    });
  }
  const requests = [];
  page.on("request", (request) => requests.push({ request, at: Date.now() }));
  const sceneCame = page.waitForEvent("requestfinished", {
    predicate: (request) => request.url().endsWith("/scene.gz"),
    timeout: 120000,
  });
  // Not waiting for the load event, which the preloads hold back: the cover may be offered first.
  await page.goto(server.url, { waitUntil: "commit" });
  await page.waitForFunction(() => !document.getElementById("cover")?.disabled, null, { timeout: 60000 });
  const offeredMs = await page.evaluate(() => performance.now());
  await page.click("#cover");
  await page.waitForFunction(() => window.stackelPage.firstFrameMs !== null, null, { timeout: 60000 });
  const firstFrameMs = await page.evaluate(() => window.stackelPage.firstFrameMs);
  const firstFrameAt = await page.evaluate(() => performance.timeOrigin + window.stackelPage.firstFrameMs);
  await sceneCame;
  const sent = {};
  let before = 0;
  for (const { request, at } of requests) {
    const response = await request.response();
    const bytes = Number((await response?.allHeaders())?.["content-length"] || 0);
    const name = new URL(request.url()).pathname.slice(1) || "index.html";
    sent[name] = (sent[name] || 0) + bytes;
    if (at <= firstFrameAt) before += bytes;
  }
  await context.close();
  const total = Object.values(sent).reduce((sum, n) => sum + n, 0);
  return { sent, before, total, offeredMs, firstFrameMs };
}

// The page-load table: over each network five visitors' loads of the site (medians of five),
// beside five loads of the bare canvas page on the loopback address, in the same run.
async function loadFigures(server, browser) {
  const bare = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.route("**/bare.html", (route) => route.fulfill({ contentType: "text/html", body: kBarePage }));
    await page.goto(server.url + "bare.html");
    await page.waitForFunction(() => window.firstFrameMs !== undefined);
    bare.push(await page.evaluate(() => window.firstFrameMs));
    await context.close();
  }
  // The machine's load beside each row (the time figures are the processor's as much as the
  // network's on a busy machine).
  const load = () => os.loadavg()[0].toFixed(1);
  console.log(`page load, the cover clicked at once (medians of 5, ${os.cpus().length} processors):`);
  console.log(
    "  network               before the first title picture   first title picture   cover offered   whole session   load",
  );
  let sent = null;
  for (const network of kNetworks) {
    const loads = [];
    for (let i = 0; i < 5; ++i) loads.push(await siteLoad(server, browser, network));
    sent ??= loads[0].sent;
    const ms = (key) => `${median(loads.map((l) => l[key])).toFixed(0)} ms`;
    const kB = (key) => `${median(loads.map((l) => l[key]))} bytes`;
    console.log(
      `  ${network.name.padEnd(20)}  ${kB("before").padEnd(31)}  ${ms("firstFrameMs").padEnd(20)}  ` +
        `${ms("offeredMs").padEnd(14)}  ${kB("total").padEnd(14)}  ${load()}`,
    );
  }
  console.log(
    `  by file: ${Object.entries(sent)
      .map(([name, n]) => `${name} ${n}`)
      .join(", ")}`,
  );
  console.log(`  the bare canvas page's first frame on localhost: ${median(bare).toFixed(0)} ms (median of 5)`);
}

// The CPU share of every process below this one while a page runs, over a window of time.
async function cpuShare(page, seconds, flipsOf) {
  const cpu0 = childCpuSeconds();
  const flips0 = await page.evaluate(flipsOf);
  const t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const elapsed = (Date.now() - t0) / 1000;
  const flips = (await page.evaluate(flipsOf)) - flips0;
  return { percent: ((childCpuSeconds() - cpu0) / elapsed) * 100, hz: flips / elapsed };
}

// At one viewport: the bare canvas page for 10 s, the site's title screen from 5 s to 15 s
// and its scene from 25 s to 35 s after the cover's click, the bare page for 10 s again; the
// bare page's figure is the mean of its two, so that a change of the machine's load between
// them shows as little as it can.
async function cpuBesideBaseline(server, browser, viewport) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  await context.route("**/baseline/*", (route) => {
    const name = new URL(route.request().url()).pathname.split("/").pop() || "index.html";
    route.fulfill({ path: path.join(__dirname, "baseline", name) });
  });
  try {
    const site = await context.newPage();
    await site.goto(server.url);
    await site.waitForFunction(() => window.stackelPage.state === "ready");
    const box = await site.locator("#screen").boundingBox();
    await site.close();
    const bare = async () => {
      const page = await context.newPage();
      await page.goto(`${server.url}baseline/?width=${box.width}&height=${box.height}`);
      await page.waitForTimeout(2000);
      const share = await cpuShare(page, 10, () => window.baseline.frames);
      await page.close();
      return share;
    };
    const before = await bare();
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.stackelPage.state === "ready");
    await page.click("#cover");
    const started = Date.now();
    const flips = () => window.stackelPage.flips;
    await page.waitForTimeout(5000 - (Date.now() - started));
    const title = await cpuShare(page, 10, flips);
    await page.waitForTimeout(25000 - (Date.now() - started));
    const scene = await cpuShare(page, 10, flips);
    await page.close();
    const after = await bare();
    return {
      canvas: `${Math.round(box.width)}x${Math.round(box.height)}`,
      bare: { percent: (before.percent + after.percent) / 2, hz: (before.hz + after.hz) / 2 },
      title,
      scene,
    };
  } finally {
    await context.close();
  }
}

// The CPU table: at each size, the bare page before and after the site.
async function cpuTable(server, browser) {
  console.log("CPU of the browser's processes, % of a core (flips a second), beside the bare canvas page:");
  console.log("  viewport    canvas     bare page     title screen          scene");
  for (const viewport of [
    { width: 1280, height: 1024 },
    { width: 1920, height: 1080 },
  ]) {
    const row = await cpuBesideBaseline(server, browser, viewport);
    const cell = (m) => `${m.percent.toFixed(1)} (${m.hz.toFixed(0)})`;
    const ratio = (m) => (m.percent / row.bare.percent).toFixed(2);
    console.log(
      `  ${viewport.width}x${viewport.height}   ${row.canvas.padEnd(9)}  ${cell(row.bare).padEnd(12)}  ` +
        `${cell(row.title)} ${ratio(row.title)}x   ${cell(row.scene)} ${ratio(row.scene)}x`,
    );
  }
}

async function main() {
  // measure-web.sh load [SITE_DIR]: the transfer and the first frame alone, of the built site
  // or of another (an older build's, to compare).
  if (process.argv[2] === "load") {
    const server = await serveSite(process.argv[3] || site);
    const browser = await launch();
    try {
      await loadFigures(server, browser);
    } finally {
      await browser.close();
      server.close();
    }
    return;
  }
  const server = await serveSite();
  const browser = await launch();
  try {
    // measure-web.sh cpu: the CPU table alone.
    if (process.argv[2] === "cpu") {
      await cpuTable(server, browser);
      return;
    }
    await loadFigures(server, browser);

    await cpuTable(server, browser);

    const costs = await frameCosts(server, browser, 3);
    console.log(
      `a scene frame (update, composition, sound, headless): native ${costs.native.toFixed(0)} us, ` +
        `WebAssembly under node ${costs.node.toFixed(0)} us (${(costs.node / costs.native).toFixed(2)}x), ` +
        `in the page ${costs.page.toFixed(0)} us (${(costs.page / costs.native).toFixed(2)}x) ` +
        `(${os.cpus().length} processors, medians of 3)`,
    );
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
