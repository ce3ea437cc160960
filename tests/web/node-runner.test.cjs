// The web build's node runner (web/node/headless.js) against the native program's contract:
// whatever goes wrong ends with one line on standard error and status 1 or 2, the same line
// as the native program's where both can fail alike; outputs reach the host's files as the
// program writes them, whole or absent, under the bytes of their names; the close signals end
// a run with status 0 and whole files; memory stays under 100 MB. Run by scripts/test-web.sh.
"use strict";
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { spawn, spawnSync } = require("child_process");
const { test, before, after } = require("node:test");
const { root, site } = require("./site.cjs");

const runner = path.join(root, "web/node/headless.js");
const nativeProgram = path.join(root, "build/stackel");
let scratch;

before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "stackel-runner-"));
});
after(() => {
  for (const name of ["small", "read-only"]) spawnSync("umount", [path.join(scratch, name)], { stdio: "ignore" });
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A fresh folder in the scratch space.
function folder(name) {
  const dir = path.join(scratch, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// Node's arguments for the runner over the site with the program's options. Node's own fetch
// would try to load the WebAssembly from a file path: it is turned off.
const runnerArgs = (args, siteDir = site) => ["--no-experimental-fetch", runner, siteDir, ...args];

// The options of a long run that writes its trace and sound as it goes.
const longRun = (frames, trace, sound) =>
  runnerArgs(["--headless", "--seed", "7", "--frames", String(frames), "--trace", trace, "--audio-out", sound]);

// Runs the runner (or, with native, the program) in `cwd`; gives status and standard error.
function run(args, { cwd = scratch, native = false, siteDir = site } = {}) {
  const [command, all] = native ? [nativeProgram, args] : ["node", runnerArgs(args, siteDir)];
  const result = spawnSync(command, all, { cwd, stdio: ["ignore", "ignore", "pipe"], timeout: 60000 });
  return { status: result.status, signal: result.signal, stderr: result.stderr.toString("latin1") };
}

function expectOneLine(result, status, line, what) {
  assert.equal(result.signal, null, `${what}: killed by ${result.signal}`);
  assert.equal(result.status, status, `${what}: ${result.stderr}`);
  assert.equal(result.stderr.split("\n").length, 2, `${what}: not one line: ${result.stderr.slice(0, 300)}`);
  if (line instanceof RegExp) assert.match(result.stderr, line, what);
  else assert.equal(result.stderr, `stackel: ${line}\n`, what);
}

// A copy of the site with one file changed (or removed, for null).
function damagedSite(name, file, bytes) {
  const dir = folder(name);
  fs.cpSync(site, dir, { recursive: true });
  if (bytes === null) fs.rmSync(path.join(dir, file));
  else fs.writeFileSync(path.join(dir, file), bytes);
  return dir;
}

// The pack's parts, each with its bytes, and a pack of such parts (web/build/pack.js's layout: a
// manifest of the parts, then their bytes); a font is a part of kind "file".
function unpack(file) {
  const bytes = zlib.gunzipSync(fs.readFileSync(file));
  const length = bytes.readUInt32LE(0);
  let at = 4 + length;
  return JSON.parse(bytes.subarray(4, at).toString()).parts.map((part) => {
    at += part.size;
    return { ...part, bytes: bytes.subarray(at - part.size, at) };
  });
}
function pack(parts) {
  const manifest = Buffer.from(
    JSON.stringify({ parts: parts.map(({ bytes, ...part }) => ({ ...part, size: bytes.length })) }),
  );
  const length = Buffer.alloc(4);
  length.writeUInt32LE(manifest.length);
  return zlib.gzipSync(Buffer.concat([length, manifest, ...parts.map((p) => p.bytes)]));
}

test("a site or command line the runner cannot run: one line, status 1 or 2", () => {
  const wasm = fs.readFileSync(path.join(site, "stackel.wasm.gz"));
  const script = fs.readFileSync(path.join(site, "stackel.js"));
  const cases = [
    {
      what: "no site folder",
      args: [],
      siteDir: "--headless",
      status: 1,
      line: /^stackel: no site folder given: usage: /,
    },
    {
      what: "a missing site folder",
      siteDir: path.join(scratch, "none"),
      status: 1,
      line: `${path.join(scratch, "none")}: no such site folder`,
    },
    { what: "a file for the site folder", siteDir: runner, status: 1, line: `${runner}: not a site folder` },
    {
      what: "a truncated stackel.wasm.gz",
      siteDir: damagedSite("cut-wasm", "stackel.wasm.gz", wasm.subarray(0, 1000)),
      status: 1,
      line: /^stackel: \S+cut-wasm\/stackel\.wasm\.gz: unexpected end of file\n$/,
    },
    {
      what: "no stackel.wasm.gz",
      siteDir: damagedSite("no-wasm", "stackel.wasm.gz", null),
      status: 1,
      line: /^stackel: \S+no-wasm\/stackel\.wasm\.gz: no such file\n$/,
    },
    {
      what: "a stackel.wasm.gz that is no WebAssembly",
      siteDir: damagedSite("not-wasm", "stackel.wasm.gz", zlib.gzipSync(Buffer.from("<!doctype html>"))),
      status: 1,
      line: /^stackel: \S+not-wasm\/stackel\.wasm\.gz: not a program this runner can start: CompileError: /,
    },
    {
      what: "a damaged stackel.js",
      siteDir: damagedSite("bad-js", "stackel.js", Buffer.concat([script.subarray(0, 50000), Buffer.from("}}{{")])),
      status: 1,
      line: /^stackel: \S+bad-js\/stackel\.js: /,
    },
    {
      what: "a sources.gz that unpacks past its bound",
      siteDir: damagedSite(
        "sources-bomb",
        "sources.gz",
        zlib.gzipSync(JSON.stringify({ "src/render/compositor.cpp": " ".repeat(40 * 1000 * 1000) })),
      ),
      args: ["--headless", "--frames", "1300", "--capture", `1254:${path.join(scratch, "bomb-capture")}`],
      status: 1,
      line: /^stackel: \S+sources-bomb\/sources\.gz: unpacks to more than \d+ bytes\n$/,
    },
    {
      what: "no --headless",
      args: ["--frames", "5"],
      status: 2,
      line: "under node the run is headless only: add --headless",
    },
    {
      what: "--headless as a value",
      args: ["--trace", "--headless"],
      status: 2,
      line: "under node the run is headless only: add --headless",
    },
    {
      what: "--window",
      args: ["--headless", "--window", "--frames", "5"],
      status: 2,
      line: "--window needs the browser page: under node the run is --headless",
    },
  ];
  for (const c of cases) {
    expectOneLine(run(c.args ?? ["--headless", "--frames", "5"], { siteDir: c.siteDir }), c.status, c.line, c.what);
  }
  // --help needs no page, as natively.
  const help = spawnSync("node", runnerArgs(["--help"]));
  assert.equal(help.status, 0);
  assert.ok(help.stdout.equals(spawnSync(nativeProgram, ["--help"]).stdout), "the runner's help is the program's");
});

// An output that cannot be written, or a command line the program refuses, ends the runner as
// it ends the program: the same status, the same line naming the file as it was given, and
// the same files left (none cut under its name, no partial).
test("outputs that cannot be written end as the native program ends", () => {
  const small = path.join(scratch, "small");
  fs.mkdirSync(small, { recursive: true });
  // A small full filesystem when one can be mounted (as root); else a file-size limit.
  const mounted = spawnSync("mount", ["-t", "tmpfs", "-o", "size=64k", "tmpfs", small]).status === 0;
  const limited = mounted ? [] : ["prlimit", "--fsize=64000", "--"];
  const full = mounted ? "No space left on device" : "File too large";
  // A read-only filesystem likewise, else a folder that cannot be written.
  const readOnly = path.join(scratch, "read-only");
  fs.mkdirSync(readOnly, { recursive: true });
  if (spawnSync("mount", ["-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", readOnly]).status !== 0)
    fs.chmodSync(readOnly, 0o555);
  const cases = [
    { what: "the trace on a directory", args: (d) => ["--trace", d] },
    { what: "a screenshot on a directory", args: (d) => ["--trace", "/dev/null", "--screenshot", `3:${d}`] },
    { what: "the sound on a directory", args: (d) => ["--trace", "/dev/null", "--audio-out", d] },
    { what: "the trace in a missing folder", args: (d) => ["--trace", `${d}/missing/t.jsonl`] },
    {
      what: "a screenshot in a missing folder",
      args: (d) => ["--trace", "/dev/null", "--screenshot", `3:${d}/missing/s.png`],
    },
    {
      what: "the sound in a missing folder",
      args: (d) => ["--trace", "/dev/null", "--audio-out", `${d}/missing/a.wav`],
    },
    { what: "the trace in a read-only folder", args: () => ["--trace", `${readOnly}/t.jsonl`] },
    {
      what: "a screenshot in a read-only folder",
      args: () => ["--trace", "/dev/null", "--screenshot", `3:${readOnly}/s.png`],
    },
    {
      what: "the sound in a read-only folder",
      args: () => ["--trace", "/dev/null", "--audio-out", `${readOnly}/a.wav`],
    },
    { what: "the trace on a full device", args: () => ["--trace", "/dev/full"] },
    // The trace's Failure record names the output as it was given, escaped as JSON.
    {
      what: "a screenshot in a missing folder, in the trace",
      args: (d) => ["--trace", `${d}/t.jsonl`, "--screenshot", `3:${d}/mi"ss\\ing\té/s.png`],
      failure: `cannot write DIR/mi\\"ss\\\\ing\\u0009é/s.png: No such file or directory`,
    },
    {
      what: "the sound in a read-only folder, in the trace",
      args: (d) => ["--trace", `${d}/t.jsonl`, "--audio-out", `${readOnly}/a.wav`],
      failure: new RegExp(`^\\{"op":"Failure","message":"cannot write ${readOnly}/a\\.wav: `),
    },
    { what: "a screenshot without its flip", args: () => ["--screenshot", "foo.png"], status: 2 },
    { what: "two outputs on one file", args: (d) => ["--trace", `${d}/x`, "--audio-out", `${d}/x`], status: 2 },
    {
      what: "the trace on a screenshot's partial file",
      args: (d) => ["--trace", `${d}/s.png.partial`, "--screenshot", `1:${d}/s.png`],
      status: 2,
    },
    { what: "a recording past the last flip", args: (d) => ["--record", `5-20:${d}/r.webp`], status: 2 },
    { what: "the trace on a full filesystem", args: () => ["--trace", "t.jsonl"], cwd: small, reason: full },
    {
      what: "a screenshot on a full filesystem",
      args: () => ["--trace", "/dev/null", "--screenshot", "3:s.png"],
      cwd: small,
      reason: full,
    },
    {
      what: "the sound on a full filesystem",
      args: () => ["--trace", "/dev/null", "--audio-out", "a.wav"],
      cwd: small,
      reason: full,
    },
  ];
  for (const c of cases) {
    const results = ["native", "node"].map((who) => {
      const dir = c.cwd ?? folder(`out-${who}`);
      for (const name of fs.readdirSync(dir)) fs.rmSync(path.join(dir, name), { recursive: true });
      const args = ["--headless", "--seed", "7", "--frames", c.cwd ? "100" : "10", ...c.args(c.cwd ? "." : dir)];
      const command = who === "native" ? [nativeProgram, ...args] : ["node", ...runnerArgs(args)];
      const argv = c.cwd ? [...limited, ...command] : command;
      const result = spawnSync(argv[0], argv.slice(1), {
        cwd: dir,
        stdio: ["ignore", "ignore", "pipe"],
        timeout: 60000,
      });
      const left = fs.readdirSync(dir).sort();
      const trace = left.includes("t.jsonl") ? fs.readFileSync(path.join(dir, "t.jsonl"), "utf8") : "";
      return {
        status: result.status,
        signal: result.signal,
        stderr: result.stderr.toString("latin1").replaceAll(dir, "DIR"),
        left,
        dir,
        trace,
        failures: trace
          .split("\n")
          .filter((line) => line.startsWith('{"op":"Failure"'))
          .map((line) => line.replaceAll(dir, "DIR")),
      };
    });
    const [native, node] = results;
    expectOneLine(node, c.status ?? 1, native.stderr.slice("stackel: ".length, -1), c.what);
    assert.equal(native.status, c.status ?? 1, `${c.what}: the native program: ${native.stderr}`);
    if (c.reason) assert.ok(node.stderr.endsWith(`: ${c.reason}\n`), `${c.what}: ${node.stderr}`);
    assert.deepEqual(node.left, native.left, `${c.what}: the files left`);
    // A trace cut by a full filesystem keeps its whole records only.
    if (node.trace) assert.ok(node.trace.endsWith("}\n") && native.trace.endsWith("}\n"), c.what);
    assert.deepEqual(node.failures, native.failures, `${c.what}: the trace's Failure record`);
    // Past the Failure record, the rest of the trace stands as natively too.
    if (c.failure) assert.equal(node.trace.replaceAll(node.dir, "DIR"), native.trace.replaceAll(native.dir, "DIR"));
    if (c.failure instanceof RegExp) assert.match(native.failures[0] ?? "", c.failure, c.what);
    else if (c.failure) assert.deepEqual(native.failures, [`{"op":"Failure","message":"${c.failure}"}`], c.what);
  }
});

// The names keep their bytes; the files are written as the run goes, and a whole run's
// outputs are the native program's.
test("outputs are streamed to the host's files under the bytes of their names", async () => {
  const dir = folder("names");
  const names = { trace: "t\\377\\376.jsonl", shot: "s\\377.png" };
  const script = `exec node --no-experimental-fetch "$0" "$1" --headless --seed 7 --frames 300 --trace "$(printf '${names.trace}')" --screenshot "2:$(printf '${names.shot}')"`;
  const result = spawnSync("bash", ["-c", script, runner, site], { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  assert.equal(result.status, 0, result.stderr.toString());
  const listed = fs
    .readdirSync(dir, { encoding: "buffer" })
    .map((name) => name.toString("hex"))
    .sort();
  assert.deepEqual(
    listed,
    [
      Buffer.from("s\xff.png", "latin1").toString("hex"),
      Buffer.from("t\xff\xfe.jsonl", "latin1").toString("hex"),
    ].sort(),
  );
  const native = path.join(dir, "native.jsonl");
  spawnSync(nativeProgram, ["--headless", "--seed", "7", "--frames", "300", "--trace", native]);
  assert.ok(fs.readFileSync(Buffer.from(path.join(dir, "t\xff\xfe.jsonl"), "latin1")).equals(fs.readFileSync(native)));

  // A name of no UTF-8 in the trace's Failure record: its bytes escaped as natively.
  const failed = {};
  for (const [who, command] of [
    ["native", `exec "$0"`],
    ["node", `exec node --no-experimental-fetch "$0" "$1"`],
  ]) {
    const script = `${command} --headless --frames 10 --trace failed-${who}.jsonl --screenshot "5:$(printf 'm\\377\\303/s.png')"`;
    const program = who === "native" ? nativeProgram : runner;
    assert.equal(spawnSync("bash", ["-c", script, program, site], { cwd: dir, stdio: "ignore" }).status, 1, who);
    failed[who] = fs.readFileSync(path.join(dir, `failed-${who}.jsonl`), "latin1");
  }
  assert.match(failed.native, /\{"op":"Failure","message":"cannot write m\\u00ff\\u00c3\/s\.png: /);
  assert.equal(failed.node, failed.native);

  // While a long run goes on, its trace and sound are already on the host's files.
  const trace = path.join(dir, "long.jsonl");
  const child = spawn("/usr/bin/time", ["-f", "%M", "node", ...longRun(6000, trace, path.join(dir, "long.wav"))], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (data) => {
    stderr += data;
  });
  const ended = new Promise((resolve) => child.on("exit", resolve));
  let seenWhileRunning = 0;
  while (child.exitCode === null && seenWhileRunning < 1e6) {
    await new Promise((resolve) => setTimeout(resolve, 20));
    if (child.exitCode === null && fs.existsSync(trace)) seenWhileRunning = fs.statSync(trace).size;
  }
  assert.equal(await ended, 0, stderr);
  assert.ok(seenWhileRunning >= 1e6, `the trace had ${seenWhileRunning} bytes while the run went on`);
  const peakKb = Number(stderr.trim().split("\n").pop());
  assert.ok(peakKb > 0 && peakKb < 100 * 1024, `peak memory ${peakKb} kB`);
});

// Each close signal ends the run through its shutdown: status 0, the trace's End record, the
// sound file whole.
test("SIGINT, SIGTERM and SIGHUP end a run with status 0 and whole files", async () => {
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
    const dir = folder(`signal-${signal}`);
    const trace = path.join(dir, "t.jsonl");
    const sound = path.join(dir, "a.wav");
    const child = spawn("node", longRun(1000000, trace, sound), { stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (data) => {
      stderr += data;
    });
    const ended = new Promise((resolve) => child.on("exit", (code, killedBy) => resolve({ code, killedBy })));
    while (!fs.existsSync(trace) || fs.statSync(trace).size < 200000) await new Promise((r) => setTimeout(r, 20));
    child.kill(signal);
    assert.deepEqual(await ended, { code: 0, killedBy: null }, `${signal}: ${stderr}`);
    assert.equal(stderr, "", signal);
    assert.ok(fs.readFileSync(trace, "utf8").endsWith('{"op":"End","code":0}\n'), signal);
    const wav = fs.readFileSync(sound);
    assert.equal(wav.readUInt32LE(4) + 8, wav.length, `${signal}: the RIFF size`);
    assert.equal(wav.readUInt32LE(40) + 44, wav.length, `${signal}: the data size`);
    assert.deepEqual(fs.readdirSync(dir).sort(), ["a.wav", "t.jsonl"], signal);
  }
});

// A pack without a font file, or with a cut one, fails the first text drawn with one line.
test("a missing or cut font file in the pack: one line, status 1", () => {
  const entries = unpack(path.join(site, "assets.gz"));
  const isFont = (e) => e.kind === "file" && e.name.startsWith("fonts/");
  const cases = [
    {
      what: "no fonts",
      entries: entries.filter((e) => !isFont(e)),
      line: /^stackel: text: cannot open \/fonts\/\S+\.ttf: No such file or directory\n$/,
    },
    {
      what: "cut fonts",
      entries: entries.map((e) => (isFont(e) ? { ...e, bytes: e.bytes.subarray(0, 5) } : e)),
      line: /^stackel: text: cannot open \/fonts\/\S+\.ttf: not a TrueType font file\n$/,
    },
  ];
  for (const c of cases) {
    const siteDir = damagedSite("fontless", "assets.gz", pack(c.entries));
    expectOneLine(run(["--headless", "--frames", "5"], { siteDir }), 1, c.line, c.what);
  }
});

// --capture under node ends as the native capture ends: a capture that cannot be written
// stops the run at its flip (the trace's End code 1, status 1, the same line), and one that
// shares the trace's name is refused at once (status 2); the same trace, byte for byte.
test("a --capture that cannot be written, or that shares a name, ends as natively", () => {
  const cases = [
    { what: "a capture in a missing folder", capture: (dir) => `${dir}/missing/frame`, status: 1 },
    {
      what: "a capture onto a file",
      capture: (dir) => {
        fs.writeFileSync(`${dir}/frame`, "the user's");
        return `${dir}/frame`;
      },
      status: 1,
    },
    { what: "a capture on the trace's name", capture: (dir) => `${dir}/t.jsonl`, status: 2 },
  ];
  for (const c of cases) {
    const [native, node] = ["native", "node"].map((who) => {
      const dir = folder(`capture-${who}`);
      const args = ["--headless", "--seed", "1", "--frames", "1300", "--trace", `${dir}/t.jsonl`];
      const result = run([...args, "--capture", `1254:${c.capture(dir)}`], { native: who === "native" });
      const trace = path.join(dir, "t.jsonl");
      return {
        ...result,
        stderr: result.stderr.replaceAll(dir, "DIR"),
        trace: fs.existsSync(trace) && fs.statSync(trace).isFile() ? fs.readFileSync(trace) : null,
        left: fs.readdirSync(dir).sort(),
      };
    });
    assert.equal(native.status, c.status, `${c.what}: natively: ${native.stderr}`);
    expectOneLine(node, c.status, native.stderr.slice("stackel: ".length, -1), c.what);
    assert.deepEqual(node.left, native.left, `${c.what}: the files left`);
    // The one difference left: the trace's Failure record names the module's file (/host/N)
    // where the native one names the folder as given.
    const named = (trace) =>
      trace && trace.toString("latin1").replace(/("op":"Failure","message":"cannot write )[^"]*?:/g, "$1NAME:");
    assert.equal(named(node.trace), named(native.trace), `${c.what}: the trace`);
  }
});

// The capture's files are the host's as the program writes them, each whole (FILE.partial,
// renamed when done), not held until the run ends; a run that captures stays under 100 MB.
test("--capture under node writes its files as they come, in bounded memory", async () => {
  const dir = folder("capture-streamed");
  const capture = path.join(dir, "frame");
  const peakFile = path.join(dir, "peak");
  const options = ["--headless", "--seed", "1", "--frames", "1000000", "--trace", path.join(dir, "t.jsonl")];
  const child = spawn(
    "node",
    ["--require", path.join(__dirname, "peak-memory.cjs"), ...runnerArgs([...options, "--capture", `1254:${capture}`])],
    { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, STACKEL_PEAK_FILE: peakFile } },
  );
  let stderr = "";
  child.stderr.on("data", (data) => (stderr += data));
  const ended = new Promise((resolve) => child.on("exit", resolve));
  const listing = path.join(capture, "calls.json");
  for (let waited = 0; !fs.existsSync(listing) && child.exitCode === null && waited < 60000; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(child.exitCode, null, `the run ended before its capture was there: ${stderr}`);
  assert.ok(fs.existsSync(listing), "calls.json is there while the run goes on");
  child.kill("SIGTERM");
  assert.equal(await ended, 0, stderr);
  const calls = JSON.parse(fs.readFileSync(listing, "utf8")).calls;
  const pictures = fs.readdirSync(capture).filter((name) => name.endsWith(".png"));
  assert.equal(pictures.length, calls.length, "a picture for each call");
  assert.deepEqual(
    fs.readdirSync(capture).filter((name) => name.endsWith(".partial")),
    [],
    "no file half written",
  );
  const peakKb = Number(fs.readFileSync(peakFile, "utf8"));
  assert.ok(peakKb > 0 && peakKb < 100 * 1024, `peak memory ${peakKb} kB`);
});
