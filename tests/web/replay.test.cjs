// --replay under node: runs recorded natively (clicks, keys, a tick counter that wraps, 144 Hz)
// replayed by the web build's runner give their trace and sound byte for byte, a run recorded
// under node replays natively the same way, and a trace cut short ends with the native line.
// Run by scripts/test-web.sh.
"use strict";
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { test, before, after } = require("node:test");

const root = path.resolve(__dirname, "../..");
const site = path.join(root, "build-web/site");
const runner = path.join(root, "web/node/headless.js");
const nativeProgram = path.join(root, "build/stackel");
let scratch;

before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "stackel-replay-"));
});
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

function run(args, native) {
  const [command, all] = native ? [nativeProgram, args] : ["node", ["--no-experimental-fetch", runner, site, ...args]];
  const result = spawnSync(command, all, { cwd: scratch, stdio: ["ignore", "ignore", "pipe"], timeout: 120000 });
  return { status: result.status, stderr: result.stderr.toString("latin1") };
}

const recordedRuns = [
  {
    name: "clicks and keys",
    args: ["--seed", "1", "--frames", "1800", "--click", "1300:235,334", "--key", "1350:120", "--key", "1700:32"],
  },
  {
    name: "a wrapping tick counter at 144 Hz",
    args: [
      "--seed",
      "4",
      "--frames",
      "2000",
      "--refresh",
      "144",
      "--tick-start",
      "2147480000",
      "--click",
      "1800:235,334",
    ],
  },
];

for (const { name, args } of recordedRuns) {
  for (const [recorder, replayer] of [
    ["native", "node"],
    ["node", "native"],
  ]) {
    test(`a run recorded ${recorder} (${name}) replays ${replayer} byte for byte`, () => {
      const file = (what) => path.join(scratch, `${what}.${recorder}`);
      const recorded = run(
        ["--headless", ...args, "--trace", file("recorded.jsonl"), "--audio-out", file("recorded.wav")],
        recorder === "native",
      );
      assert.equal(recorded.status, 0, recorded.stderr);
      const replayed = run(
        [
          "--headless",
          "--replay",
          file("recorded.jsonl"),
          "--trace",
          file("replayed.jsonl"),
          "--audio-out",
          file("replayed.wav"),
        ],
        replayer === "native",
      );
      assert.equal(replayed.status, 0, replayed.stderr);
      assert.equal(replayed.stderr, "");
      assert.ok(
        fs.readFileSync(file("replayed.jsonl")).equals(fs.readFileSync(file("recorded.jsonl"))),
        "the trace differs",
      );
      assert.ok(
        fs.readFileSync(file("replayed.wav")).equals(fs.readFileSync(file("recorded.wav"))),
        "the sound differs",
      );
    });
  }
}

test("a trace cut short ends the replay with the native program's line and the trace up to it", () => {
  const recorded = path.join(scratch, "whole.jsonl");
  assert.equal(run(["--headless", "--seed", "2", "--frames", "1300", "--trace", recorded], true).status, 0);
  const lines = fs.readFileSync(recorded, "latin1").split("\n");
  const cut = path.join(scratch, "cut.jsonl");
  fs.writeFileSync(cut, lines.slice(0, 5000).join("\n") + "\n" + lines[5000].slice(0, 12), "latin1");
  const results = [true, false].map((native) => {
    const out = path.join(scratch, `cut-out.${native}`);
    return { ...run(["--headless", "--replay", cut, "--trace", out], native), out: fs.readFileSync(out, "latin1") };
  });
  for (const result of results) {
    assert.equal(result.status, 1, result.stderr);
    assert.equal(result.stderr.split("\n").length, 2, result.stderr);
    assert.match(result.stderr, new RegExp(`^stackel: ${cut} line 5001: cut short in the middle`));
    assert.equal(result.out, lines.slice(0, 5000).join("\n") + "\n");
  }
  assert.equal(results[0].stderr, results[1].stderr);
});

test("a run saved at a flip (its lines up to it and the saved End) replays under node to the same trace", () => {
  const recorded = path.join(scratch, "to-save.jsonl");
  const args = ["--headless", "--seed", "5", "--frames", "1500", "--click", "1350:235,334", "--key", "1360:120"];
  assert.equal(run([...args, "--trace", recorded], true).status, 0);
  const text = fs.readFileSync(recorded, "latin1");
  const flip = '{"op":"Flip","flags":1,"n":1400}\n';
  const saved = path.join(scratch, "saved.jsonl");
  fs.writeFileSync(
    saved,
    text.slice(0, text.indexOf(flip) + flip.length) + '{"op":"End","code":0,"saved":true}\n',
    "latin1",
  );
  const out = path.join(scratch, "saved-out.jsonl");
  const replayed = run(["--headless", "--replay", saved, "--trace", out], false);
  assert.equal(replayed.status, 0, replayed.stderr);
  assert.equal(replayed.stderr, "");
  assert.ok(fs.readFileSync(out).equals(fs.readFileSync(saved)), "the trace differs");
});
