// The runner's reading of the command line: the arguments as the bytes they were given, the
// runs it refuses, and the outputs' names given to the module as names of its own (the
// options and the forms of their values are the program's: programFacts).
import fs from "node:fs";
import { fail } from "./messages.js";

// The arguments as the bytes they were given: node decodes its own as UTF-8, which turns a
// name that is not UTF-8 into U+FFFD. Linux keeps them in /proc/self/cmdline.
export function rawArguments() {
  const count = process.argv.length - 2;
  try {
    const words = fs.readFileSync("/proc/self/cmdline");
    const all = [];
    for (let start = 0; start < words.length; ) {
      const end = words.indexOf(0, start);
      all.push(words.subarray(start, end < 0 ? words.length : end));
      start = end < 0 ? words.length : end + 1;
    }
    if (all.length === process.execArgv.length + process.argv.length) return all.slice(all.length - count);
  } catch {
    // another system: the arguments as node gives them
  }
  return process.argv.slice(2).map((arg) => Buffer.from(arg));
}

// What the runner needs of the program's options: those that take a value, so that a value
// is never read as an option, and for each that names a host's file (the outputs, and the
// trace --replay reads) where its name starts in its value (after the first colon for F:FILE,
// FROM-TO:FILE and F:DIR) and whether it names a folder.
export function optionTable(options) {
  const valued = new Set();
  const outputs = new Map();
  for (const option of options) {
    for (const name of [option.name, option.alias].filter((n) => n)) {
      if (option.argument) valued.add(name);
      if (option.hostFile) {
        outputs.set(name, { afterColon: option.argument.includes(":"), folder: option.argument.endsWith("DIR") });
      }
    }
  }
  return { valued, outputs };
}

// The options given, without their values.
function optionsGiven(args, { valued }) {
  const options = [];
  for (let i = 0; i < args.length; ++i) {
    options.push(args[i].toString("latin1"));
    if (valued.has(options[options.length - 1])) ++i;
  }
  return options;
}

// Whether one of the host's files given is a folder: the capture's, which quotes the
// program's lines.
export const foldersGiven = (args, table) =>
  optionsGiven(args, table).some((option) => table.outputs.get(option)?.folder);

// Under node there is no page: only a headless run, --help and --version can be run.
export function refuseWindowRuns(args, table) {
  const options = optionsGiven(args, table);
  if (options.some((o) => o === "--help" || o === "-h" || o === "--version")) return;
  if (options.includes("--window")) fail(2, "--window needs the browser page: under node the run is --headless");
  if (!options.includes("--headless")) fail(2, "under node the run is headless only: add --headless");
}

// A path as the program compares outputs' names: without "." folders and repeated slashes.
function lexicalName(bytes) {
  const text = bytes.toString("latin1");
  const parts = text.split("/").filter((part) => part !== "" && part !== ".");
  return (text.startsWith("/") ? "/" : "") + parts.join("/") || ".";
}

// The module names each output's file or folder /host/N (N one number for each name the
// program would take for one file), a name that is another's FILE.partial that one's
// /host/N.partial, and a name inside an output folder /host/N/NAME, so the program finds two
// outputs on one file, or one inside the other's folder, as it does natively. Gives the
// arguments for the module and the host's file of each /host/N.
export function outputsToHost(args, { valued, outputs }) {
  const named = []; // [index of the argument, where its name starts]
  const folders = new Set(); // the lexical names of the output folders
  for (let i = 0; i + 1 < args.length; ++i) {
    const option = args[i].toString("latin1");
    if (!outputs.has(option)) {
      if (valued.has(option)) ++i;
      continue;
    }
    const { afterColon, folder } = outputs.get(option);
    const value = args[++i];
    const start = afterColon ? value.indexOf(":") + 1 : 0;
    // A value the program refuses reaches it as it was given, to be named in its message.
    if ((afterColon && start === 0) || start >= value.length) continue;
    named.push([i, start]);
    if (folder) folders.add(lexicalName(value.subarray(start)));
  }
  const lexical = new Map(); // lexical name -> its index in hosts
  const hosts = [];
  const names = named.map(([i, start]) => lexicalName(args[i].subarray(start)));
  const all = new Set(names);
  const inside = (name) => {
    if (name.endsWith(".partial") && all.has(name.slice(0, -".partial".length))) {
      return inside(name.slice(0, -".partial".length)) + ".partial";
    }
    const slash = name.lastIndexOf("/");
    if (slash > 0 && folders.has(name.slice(0, slash))) return inside(name.slice(0, slash)) + name.slice(slash);
    if (!lexical.has(name)) {
      lexical.set(name, hosts.length);
      hosts.push(null);
    }
    return `/host/${lexical.get(name)}`;
  };
  const moduleArgs = args.map((arg) => arg.toString("utf8"));
  // The folders first, so that each holds its given name and not one of a file inside it.
  const order = names.map((name, k) => k).sort((a, b) => folders.has(names[b]) - folders.has(names[a]));
  for (const k of order) {
    const [i, start] = named[k];
    const name = inside(names[k]);
    if (/^\/host\/\d+$/.test(name)) hosts[Number(name.slice("/host/".length))] ??= args[i].subarray(start);
    moduleArgs[i] = args[i].subarray(0, start).toString("utf8") + name;
  }
  return { moduleArgs, hosts };
}

// The module's name of the trace's file: the value of the last --trace given, as the program
// takes it, or null without one.
export function traceFile(moduleArgs, { valued }) {
  let file = null;
  for (let i = 0; i < moduleArgs.length; ++i) {
    if (!valued.has(moduleArgs[i])) continue;
    if (moduleArgs[i] === "--trace" && i + 1 < moduleArgs.length) file = moduleArgs[i + 1];
    ++i;
  }
  return file;
}
