// The site's bytes: the packs (assets.gz, what the title needs, and scene.gz) unpacked by the
// page's own decoders into the very files the generator wrote, what the page transfers, the
// site's server, and damaged packs, which must end the node runner with one line and status 1
// and show a message in the page, within a bound on memory however much the pack claims. Run
// by scripts/test-web.sh.
"use strict";
const assert = require("node:assert/strict");
const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const net = require("net");
const path = require("path");
const zlib = require("zlib");
const { spawn, spawnSync } = require("child_process");
const { test } = require("node:test");
const { root, site, serveSite, openSite } = require("./site.cjs");

// Each test starts the server it needs, over the built site or a changed copy of it.
const web = openSite({ serve: false, browser: "display", scratch: "stackel-pack-" });

const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");

// The files the program opens, as the generator (build/) and the font subsetting
// (build-web/fonts/) made them, by their path in the module's file system.
function generatedFiles() {
  const files = {};
  for (const name of fs.readdirSync(path.join(root, "build"))) {
    if (/\.(bmp|wav)$/.test(name)) files[`/${name}`] = path.join(root, "build", name);
  }
  for (const name of fs.readdirSync(path.join(root, "build-web/fonts"))) {
    files[`/fonts/${name}`] = path.join(root, "build-web/fonts", name);
  }
  return files;
}

test("the page unpacks every picture, sound and font of its two packs to the generator's bytes", async () => {
  const server = await serveSite();
  const page = await web.browser.newPage();
  try {
    // Past the title screen, so that the scene's pictures (scene.gz) are unpacked too.
    await page.goto(server.url + "?args=" + encodeURIComponent("--headless --frames 1210"));
    await page.waitForFunction(() => window.stackelPage.state === "ended", null, { timeout: 30000 });
    const expected = generatedFiles();
    assert.ok(Object.keys(expected).length >= 40, "the generator's pictures, sounds and three fonts");
    const unpacked = await page.evaluate(async (names) => {
      const out = {};
      for (const name of names) {
        const bytes = window.stackelPage.readFile(name);
        const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
        out[name] = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
      }
      return out;
    }, Object.keys(expected));
    for (const [name, file] of Object.entries(expected))
      assert.equal(unpacked[name], sha256(fs.readFileSync(file)), name);
    // The packs hold those files and nothing else: no font the program never opens.
    const { parsePack } = await import("../../web/shared/pack.js");
    const packed = ["assets.gz", "scene.gz"].flatMap((pack) =>
      parsePack(zlib.gunzipSync(fs.readFileSync(path.join(site, pack)))),
    );
    assert.deepEqual(
      packed.flatMap((part) => part.files.map(([name]) => `/${name}`)).sort(),
      Object.keys(expected).sort(),
    );
  } finally {
    await page.close();
    server.close();
  }
});

// The un-gzipped pack split into its manifest and the bytes after it, and put back together.
function openPack(gz) {
  const bytes = zlib.gunzipSync(gz);
  const length = bytes.readUInt32LE(0);
  return { manifest: JSON.parse(bytes.subarray(4, 4 + length)), rest: bytes.subarray(4 + length) };
}
function closePack(manifest, rest, { length } = {}) {
  const json = Buffer.from(JSON.stringify(manifest));
  const head = Buffer.alloc(4);
  head.writeUInt32LE(length ?? json.length);
  return zlib.gzipSync(Buffer.concat([head, json, rest]));
}
// The gzip member's CRC-32, continued from crc: node's own (zlib.crc32) came only with node 20,
// and Debian 12 has node 18.
const kCrcTable = Uint32Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes, crc) {
  let c = ~crc >>> 0;
  for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}
// 200 MB of zeros in one gzip member, made a megabyte at a time: flushed pieces of a raw
// deflate stream, its last block, then the member's checksum and length.
function gzipBomb() {
  const zeros = Buffer.alloc(1 << 20);
  const piece = zlib.deflateRawSync(zeros, { level: 9, finishFlush: zlib.constants.Z_SYNC_FLUSH });
  let crc = 0;
  for (let i = 0; i < 200; ++i) crc = crc32(zeros, crc);
  const tail = Buffer.alloc(8);
  tail.writeUInt32LE(crc >>> 0, 0);
  tail.writeUInt32LE((200 << 20) >>> 0, 4);
  const header = Buffer.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 2, 3]);
  return Buffer.concat([header, ...Array(200).fill(piece), zlib.deflateRawSync(Buffer.alloc(0)), tail]);
}

// Each damage: how the site's assets.gz is spoilt (null: no file at all), and what the
// message must say.
const kDamagedPacks = [
  { name: "missing", pack: () => null, says: /no such file|404/ },
  { name: "empty", pack: () => Buffer.alloc(0), says: /empty or cut short/ },
  { name: "truncated", pack: (gz) => gz.subarray(0, gz.length >> 1), says: /gzip/ },
  {
    name: "a flipped bit",
    pack: (gz) => {
      const copy = Buffer.from(gz);
      copy[copy.length >> 1] ^= 0x10;
      return copy;
    },
    says: /gzip/,
  },
  {
    name: "a huge manifest length",
    pack: (gz) => {
      const { manifest, rest } = openPack(gz);
      return closePack(manifest, rest, { length: 0xfffffff0 });
    },
    says: /manifest's length/,
  },
  {
    name: "a huge part size",
    pack: (gz) => {
      const { manifest, rest } = openPack(gz);
      manifest.parts[0].size = 2 ** 40;
      return closePack(manifest, rest);
    },
    says: /size runs past its end/,
  },
  {
    name: "a sheet of 16383 x 16383 pixels",
    pack: (gz) => {
      const { manifest, rest } = openPack(gz);
      Object.assign(
        manifest.parts.find((p) => p.kind === "webp"),
        { width: 16383, height: 16383 },
      );
      return closePack(manifest, rest);
    },
    says: /more than 67108864 bytes/,
  },
  {
    name: "a sheet of no pictures and 16383 x 16383 pixels",
    pack: (gz) => {
      const { manifest, rest } = openPack(gz);
      Object.assign(
        manifest.parts.find((p) => p.kind === "webp"),
        { width: 16383, height: 16383, pictures: [] },
      );
      return closePack(manifest, rest);
    },
    says: /more than 67108864 bytes/,
  },
  {
    name: "a sheet one row shorter than its WebP",
    pack: (gz) => {
      const { manifest, rest } = openPack(gz);
      manifest.parts.find((p) => p.kind === "webp").height -= 1;
      return closePack(manifest, rest);
    },
    says: /WebP is not of its size/,
  },
  {
    name: "a sound one sample longer than its FLAC",
    pack: (gz) => {
      const { manifest, rest } = openPack(gz);
      manifest.parts.find((p) => p.kind === "flac").samples += 1;
      return closePack(manifest, rest);
    },
    says: /FLAC is not of its length/,
  },
  {
    name: "a file name out of the pack's folder",
    pack: (gz) => {
      const { manifest, rest } = openPack(gz);
      manifest.parts.find((p) => p.kind === "file").name = "../etc/passwd";
      return closePack(manifest, rest);
    },
    says: /a bad file name/,
  },
  {
    name: "a picture that does not decode",
    pack: (gz) => {
      const { manifest, rest } = openPack(gz);
      const copy = Buffer.from(rest);
      copy.fill(0x5a, 100, 2000); // inside the first part, a WebP
      return closePack(manifest, copy);
    },
    says: /decode/,
  },
  { name: "a 200 MB gzip bomb", pack: () => gzipBomb(), says: /unpacks to more than 16777216 bytes/ },
];

// A copy of the site with the damaged pack in it.
function damagedSite(damage) {
  const dir = path.join(web.scratch, damage.name.replace(/\W+/g, "-"));
  fs.cpSync(site, dir, { recursive: true });
  const pack = damage.pack(fs.readFileSync(path.join(site, "assets.gz")));
  if (pack === null) fs.rmSync(path.join(dir, "assets.gz"));
  else fs.writeFileSync(path.join(dir, "assets.gz"), pack);
  return dir;
}

test("a damaged pack: one line and status 1 under node, in bounded memory; a message in the page", async (t) => {
  // The peak memory of a run with the site's own pack, the bound for the damaged ones.
  const peak = (dir) => {
    const peakFile = path.join(web.scratch, "peak");
    const run = spawnSync(
      "node",
      [
        "--no-experimental-fetch",
        "--require",
        path.join(__dirname, "peak-memory.cjs"),
        path.join(root, "web/node/headless.js"),
        dir,
        "--headless",
        "--frames",
        "1",
      ],
      { encoding: "utf8", env: { ...process.env, STACKEL_PEAK_FILE: peakFile } },
    );
    return { ...run, peakKb: Number(fs.readFileSync(peakFile, "utf8")) };
  };
  const whole = peak(site);
  assert.equal(whole.status, 0, whole.stderr);
  const page = await web.browser.newPage();
  try {
    for (const damage of kDamagedPacks) {
      const dir = damagedSite(damage);
      const run = peak(dir);
      assert.equal(run.status, 1, `${damage.name}: ${run.stderr}`);
      assert.match(run.stderr, /^stackel: \S*assets\.gz: [^\n]+\n$/, damage.name);
      assert.match(run.stderr, damage.says, damage.name);
      assert.ok(
        run.peakKb < whole.peakKb + 32 * 1024,
        `${damage.name}: ${run.peakKb} kB at the peak, ${whole.peakKb} whole`,
      );
      t.diagnostic(
        `${damage.name}: node peaks at ${run.peakKb} kB (${whole.peakKb} with the whole pack): ${run.stderr.trim()}`,
      );

      const server = await serveSite(dir);
      try {
        await page.goto(server.url);
        await page.waitForFunction(() => window.stackelPage.state === "failed", null, { timeout: 20000 });
        assert.equal(await page.isVisible("#cover"), true, damage.name);
        const shown = await page.textContent("#cover");
        assert.match(shown, /could not run: assets\.gz: /, damage.name);
        assert.match(shown, damage.says, damage.name);
      } finally {
        server.close();
      }
      fs.rmSync(dir, { recursive: true, force: true });
    }
  } finally {
    await page.close();
  }
});

// One request to the server; resolves to { status, headers, body }.
function get(url, urlPath, { encoding = "", method = "GET" } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(
      url + urlPath.slice(1),
      { method, headers: { "Accept-Encoding": encoding } },
      (response) => {
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        response.on("end", () =>
          resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }),
        );
      },
    );
    request.on("error", reject);
    request.end();
  });
}

test("the site's server: files precompressed as the browser accepts, no folder listed, one log line a request", async () => {
  const server = await serveSite();
  const file = (name) => fs.readFileSync(path.join(site, name));
  try {
    const cases = [
      { path: "/", encoding: "br, gzip", status: 200, sent: "br", body: file("index.html.br"), type: /^text\/html/ },
      {
        path: "/stackel.wasm",
        encoding: "gzip, deflate",
        status: 200,
        sent: "gzip",
        body: file("stackel.wasm.gz"),
        type: /^application\/wasm$/,
      },
      { path: "/page/main.js?x=1", encoding: "", status: 200, body: file("page/main.js"), type: /^text\/javascript/ },
      // The pack is gzip the page un-gzips itself: sent as it is.
      { path: "/assets.gz", encoding: "br, gzip", status: 200, body: file("assets.gz"), type: /^application\/gzip$/ },
      {
        path: "/licences/fonts-liberation.txt",
        encoding: "gzip",
        status: 200,
        body: file("licences/fonts-liberation.txt"),
      },
      { path: "/licences/", status: 404 },
      { path: "/licences", status: 404 },
      { path: "/nothing.js", status: 404 },
      { path: "/../../etc/passwd", status: 404 },
      { path: "/%2e%2e/%2e%2e/etc/passwd", status: 404 },
      { path: "/%00", status: 400 },
      { path: "/index.html%00.txt", status: 400 },
      { path: "/%E0%A4%A", status: 400 },
      { path: "/", method: "POST", status: 405 },
    ];
    for (const c of cases) {
      const lines = server.log.length;
      const response = await get(server.url, c.path, c);
      const what = JSON.stringify(c.path);
      assert.equal(response.status, c.status, what);
      assert.equal(server.log.length, lines + 1, `${what}: one log line`);
      assert.match(server.log[lines], new RegExp(` ${c.status}$`), what);
      if (c.status !== 200) continue;
      assert.equal(response.headers["content-encoding"], c.sent, what);
      assert.ok(response.body.equals(c.body), `${what}: the body`);
      if (c.type) assert.match(response.headers["content-type"], c.type, what);
    }
    // A request that is not HTTP at all: a 400 and one line.
    const lines = server.log.length;
    const reply = await new Promise((resolve, reject) => {
      const socket = net.connect(server.port, "127.0.0.1", () => socket.write("GET /\0 \x01\r\n\r\n"));
      let text = "";
      socket.on("data", (chunk) => (text += chunk));
      socket.on("end", () => resolve(text));
      socket.on("error", reject);
    });
    assert.match(reply, /^HTTP\/1\.1 400/);
    assert.equal(server.log.length, lines + 1);
    assert.match(server.log[lines], /malformed request/);
  } finally {
    server.close();
  }
});

// The server holds a file open only while it sends it: under a low limit of descriptors, any
// number of HEAD requests and of downloads the client gives up leave none open, a file that
// cannot be read is answered with one line (a folder where a precompressed file should be),
// and the server goes on.
test("the site's server keeps no descriptor it does not need, under a low limit", async () => {
  const dir = path.join(web.scratch, "served");
  fs.cpSync(site, dir, { recursive: true });
  fs.rmSync(path.join(dir, "page/state.js.br"));
  fs.mkdirSync(path.join(dir, "page/state.js.br"));
  const child = spawn("prlimit", ["--nofile=40", "node", path.join(root, "web/server/serve.js"), dir, "0"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (data) => (stdout += data));
  child.stderr.on("data", (data) => (stderr += data));
  try {
    while (!/127\.0\.0\.1:(\d+)/.test(stdout)) {
      assert.equal(child.exitCode, null, `the server ended: ${stderr}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const url = `http://127.0.0.1:${/127\.0\.0\.1:(\d+)/.exec(stdout)[1]}/`;
    const descriptors = () => fs.readdirSync(`/proc/${child.pid}/fd`).length;
    assert.equal((await get(url, "/", { encoding: "br" })).status, 200);
    const before = descriptors();
    const requests = 150;
    for (let i = 0; i < requests; ++i) {
      assert.equal((await get(url, "/stackel.wasm", { method: "HEAD", encoding: "br" })).status, 200, `HEAD ${i}`);
    }
    // The whole WebAssembly, more than the sockets hold: the client goes away after the headers.
    for (let i = 0; i < requests; ++i) {
      await new Promise((resolve, reject) => {
        const request = http.get(url + "stackel.wasm", (response) => {
          assert.equal(response.statusCode, 200);
          request.destroy();
          resolve();
        });
        request.on("error", (error) => (error.code === "ECONNRESET" ? resolve() : reject(error)));
      });
    }
    const unreadable = await get(url, "/page/state.js", { encoding: "br" });
    assert.equal(unreadable.status, 500);
    const whole = await get(url, "/stackel.wasm", { encoding: "gzip" });
    assert.ok(whole.body.equals(fs.readFileSync(path.join(dir, "stackel.wasm.gz"))), "a whole download after them");
    // Each abandoned download's file is closed once the server has seen the client go.
    for (let i = 0; i < 100 && descriptors() > before; ++i) await new Promise((resolve) => setTimeout(resolve, 20));
    assert.ok(descriptors() <= before, `${descriptors()} descriptors open, ${before} before`);
    assert.equal(child.exitCode, null, "the server runs on");
    assert.equal(stderr, "");
    const lines = stdout.trim().split("\n").slice(1);
    assert.equal(lines.length, 2 * requests + 3, "one line a request");
    assert.match(lines[lines.length - 2], /"GET \/page\/state\.js" 500 \(page\/state\.js\.br: EISDIR\)$/);
  } finally {
    child.kill();
  }
});

// A visitor's load from the site's server: every file the page asks for, as sent.
test("the page transfers at most 800 kB, the WebAssembly and the page's files compressed", async (t) => {
  const server = await serveSite();
  const context = await web.browser.newContext();
  const page = await context.newPage();
  const sent = {};
  page.on("response", async (response) => {
    const name = new URL(response.url()).pathname.slice(1) || "index.html";
    sent[name] = {
      bytes: Number(response.headers()["content-length"]),
      encoding: response.headers()["content-encoding"],
    };
  });
  try {
    await page.goto(server.url);
    await page.waitForFunction(() => window.stackelPage.state === "ready");
    const total = Object.values(sent).reduce((sum, s) => sum + s.bytes, 0);
    t.diagnostic(
      `transfer ${total} bytes: ${Object.entries(sent)
        .map(([n, s]) => `${n} ${s.bytes}`)
        .join(", ")}`,
    );
    assert.ok(total <= 800 * 1000, `${total} bytes`);
    for (const [name, s] of Object.entries(sent)) {
      if (name !== "assets.gz") assert.ok(["br", "gzip"].includes(s.encoding), `${name} is sent compressed`);
    }
  } finally {
    await context.close();
    server.close();
  }
});

// The cover is offered before the pack has arrived: a click then starts the demo as soon as
// the pack is unpacked, with the cover saying so meanwhile instead of a blank canvas.
test("a click on the cover while the pack still loads starts the demo once it is unpacked", async () => {
  const server = await serveSite();
  const context = await web.browser.newContext();
  const page = await context.newPage();
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await page.route("**/assets.gz", async (route) => {
    await held;
    await route.continue();
  });
  try {
    await page.goto(server.url);
    await page.click("#cover");
    assert.match(await page.textContent("#cover"), /Starting/);
    assert.equal(await page.isVisible("#cover"), true);
    assert.equal(await page.evaluate(() => window.stackelPage.state), "loading");
    release();
    await page.waitForFunction(() => window.stackelPage.flips > 0, null, { timeout: 20000 });
    assert.equal(await page.isHidden("#cover"), true);
    assert.equal(await page.evaluate(() => window.stackelPage.state), "running");
  } finally {
    await context.close();
    server.close();
  }
});
