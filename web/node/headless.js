// The web build's headless run under node: the same options as the native headless run, the
// same WebAssembly as the page. The pictures, sounds and fonts come from the site's pack;
// the files the options name (--trace, --screenshot, --audio-out, --record) are the host's,
// written as the program writes them, so that nothing is held in memory and a file written
// whole (FILE.partial, renamed when done) is whole or absent on the host too; so is a
// --capture folder's, file by file as the program writes them. The runner keeps the native
// program's contract: one line on standard error and status 1 (a failure) or 2 (a command
// line it cannot run); SIGINT, SIGTERM and SIGHUP end the run through its shutdown at the next
// flip, status 0; a file's name keeps the bytes it was given.
// Usage: node web/node/headless.js SITE_DIR OPTION...
import fs from "node:fs";
import path from "node:path";
import v8 from "node:v8";
import vm from "node:vm";
import { webcrypto } from "node:crypto";
import { callMain, programFacts } from "../shared/program.js";
import { foldersGiven, optionTable, outputsToHost, rawArguments, refuseWindowRuns, traceFile } from "./command-line.js";
import { hostFileSystem, hostStandardStreams } from "./host-files.js";
import { fail, reason } from "./messages.js";
import { loadPack, loadSources, readProgram } from "./site.js";

// A run's memory is mostly node's own and the compiled program. The program is compiled by
// the baseline tier only, each function when it is first called: the optimizing tier's
// compilation, on as many threads as there are cores, takes tens of megabytes that the
// allocator keeps afterwards (node 18 peaked at 137 MB with it, 95 MB without; node 20 at
// 98 MB, 86 MB without), for a run that takes about half as long again. What loading leaves
// behind (the compressed files, the unpacking's pieces) is collected before the program starts.
v8.setFlagsFromString("--liftoff-only");
v8.setFlagsFromString("--wasm-lazy-compilation");
v8.setFlagsFromString("--expose-gc");
const collectGarbage = vm.runInNewContext("gc");
// The module's runtime is the browser's, whose random numbers come from crypto (node 18 has
// it only as a module).
globalThis.crypto ??= webcrypto;

async function main() {
  const [siteBytes, ...args] = rawArguments();
  if (!siteBytes || siteBytes[0] === "-".charCodeAt(0)) {
    fail(1, "no site folder given: usage: node web/node/headless.js SITE_DIR --headless OPTION...");
  }
  const site = siteBytes.toString("utf8");
  let siteInfo;
  try {
    siteInfo = fs.statSync(site);
  } catch (error) {
    fail(1, `${site}: ${error.code === "ENOENT" ? "no such site folder" : reason(error)}`);
  }
  if (!siteInfo.isDirectory()) fail(1, `${site}: not a site folder`);

  // A close request is taken at the program's next flip, which asks for it (close_signals.cpp):
  // every 50 ms it gives the event loop a turn, where the handlers run.
  let closeRequested = false;
  let lastTurn = Date.now();
  let turns = 0;
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
    process.on(signal, () => {
      closeRequested = true;
    });
  }

  const { createStackel, wasmBinary } = await readProgram(site);
  // What the module's own runtime says (an abort, a failed instantiation) is kept for the one
  // line that ends the run.
  const runtimeSaid = [];
  let module;
  try {
    module = await createStackel({
      noInitialRun: true,
      print: (text) => runtimeSaid.push(text),
      printErr: (text) => runtimeSaid.push(text),
      wasmBinary,
      hostCloseState: () => {
        if (closeRequested) return 1;
        return Date.now() - lastTurn >= 50 ? 2 : 0;
      },
      hostTurn: () =>
        new Promise((resolve) =>
          setImmediate(() => {
            // The run's garbage (the writes' views, the turns' promises) is collected a few
            // times a second, before the heap grows to hold it: a few megabytes less at the
            // peak, for well under a millisecond each time.
            if (++turns % 5 === 0) collectGarbage();
            lastTurn = Date.now();
            resolve();
          }),
        ),
    });
  } catch (error) {
    fail(1, `${path.join(site, "stackel.wasm.gz")}: not a program this runner can start: ${reason(error)}`);
  }
  const table = optionTable(programFacts(module).options);
  refuseWindowRuns(args, table);
  const { moduleArgs, hosts } = outputsToHost(args, table);
  for (const pack of ["assets.gz", "scene.gz"]) {
    try {
      await loadPack(module, site, pack);
    } catch (error) {
      fail(1, `${path.join(site, pack)}: ${reason(error)}`);
    }
  }
  if (foldersGiven(args, table)) await loadSources(module, site);
  collectGarbage();
  module.FS.mkdir("/host");
  module.FS.mount(hostFileSystem(module.FS, hosts, traceFile(moduleArgs, table)), {}, "/host");
  const flush = hostStandardStreams(module.FS, hosts);
  let code;
  try {
    code = await callMain(module, moduleArgs);
  } catch (error) {
    flush();
    fail(1, `the program stopped: ${reason(runtimeSaid.find((t) => t.startsWith("Aborted(")) ?? error)}`);
  }
  flush();
  process.exit(code);
}

process.on("uncaughtException", (error) => fail(1, `the runner stopped: ${reason(error)}`));
process.on("unhandledRejection", (error) => fail(1, `the runner stopped: ${reason(error)}`));
main();
