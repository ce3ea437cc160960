// The web build's headless run under node: the same options as the native headless run, the
// same WebAssembly as the page. The pictures, sounds and fonts come from the site's pack;
// the files the options name (--trace, --screenshot, --audio-out, --record) are the host's,
// written as the program writes them, so that nothing is held in memory and a file written
// whole (FILE.partial, renamed when done) is whole or absent on the host too. The runner keeps
// the native program's contract: one line on standard error and status 1 (a failure) or 2
// (a command line it cannot run); SIGINT, SIGTERM and SIGHUP end the run through its shutdown
// at the next flip, status 0; a file's name keeps the bytes it was given. A --capture folder is
// written in the module's memory and copied to the host when the run ends, each file whole
// or absent and the folder's files all or none.
// Usage: node --no-experimental-fetch web/headless-node.cjs SITE_DIR OPTION...
"use strict";
const fs = require("fs");
const path = require("path");
const v8 = require("v8");
const zlib = require("zlib");
const { stackelPackLimits, stackelParsePack, stackelDecodePack, stackelWriteFiles, stackelMain } = require("./runner.js");
const decoders = require("./node-decoders.cjs");

// A run's memory is mostly node's own and the compiled program. The program is compiled by
// the baseline tier only, each function when it is first called: the optimizing tier's
// compilation, on as many threads as there are cores, takes tens of megabytes that the
// allocator keeps afterwards (node 18 peaked at 137 MB with it, 95 MB without; node 20 at
// 98 MB, 86 MB without), for a run that takes about half as long again. What loading leaves
// behind (the compressed files, the unpacking's pieces) is collected before the program starts.
v8.setFlagsFromString("--liftoff-only");
v8.setFlagsFromString("--wasm-lazy-compilation");
v8.setFlagsFromString("--expose-gc");
const collectGarbage = require("vm").runInNewContext("gc");

// ---------------------------------------------------------------- one line, one status

// As the program writes a message: control characters escaped, any other byte as it is.
function oneLine(bytes) {
  const named = { 0x0a: "\\n", 0x0d: "\\r", 0x09: "\\t" };
  const parts = [];
  for (const byte of bytes) {
    if (named[byte]) parts.push(Buffer.from(named[byte]));
    else if (byte < 0x20 || byte === 0x7f) parts.push(Buffer.from(`\\x${byte.toString(16).padStart(2, "0")}`));
    else parts.push(Buffer.of(byte));
  }
  return Buffer.concat(parts);
}

function writeAll(fd, bytes) {
  for (let at = 0; at < bytes.length;) {
    try {
      at += fs.writeSync(fd, bytes, at, bytes.length - at);
    } catch (error) {
      if (error.code !== "EAGAIN") throw error;
    }
  }
}

// Ends the runner with one line on standard error; pieces are strings or Buffers (names).
function fail(status, ...pieces) {
  const message = Buffer.concat(pieces.map((p) => (Buffer.isBuffer(p) ? p : Buffer.from(String(p)))));
  try {
    writeAll(2, Buffer.concat([Buffer.from("stackel: "), oneLine(message), Buffer.from("\n")]));
  } finally {
    process.exit(status);
  }
}

// The first line of what went wrong, for a message, without the module's own wrapping.
const reason = (error) =>
  String((error && error.message) || error).split("\n")[0]
    .replace(/^(?:RuntimeError: )?Aborted\((.*)\)(?:\. Build with .*)?$/, "$1");

// ---------------------------------------------------------------- the command line

// The arguments as the bytes they were given: node decodes its own as UTF-8, which turns a
// name that is not UTF-8 into U+FFFD. Linux keeps them in /proc/self/cmdline.
function rawArguments() {
  const count = process.argv.length - 2;
  try {
    const words = fs.readFileSync("/proc/self/cmdline");
    const all = [];
    for (let start = 0; start < words.length;) {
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

// The options that take a value, so that a value is never read as an option.
const kValued = new Set(["--frames", "--trace", "--replay", "--seed", "--refresh", "--tick-start", "--key", "--click",
                         "--screenshot", "--record", "--audio-out", "--assets", "--view", "--capture"]);
// The outputs: the option and where its file name starts in its value (after the first
// colon for F:FILE and FROM-TO:FILE).
const kOutputs = { "--replay": false, "--trace": false, "--audio-out": false, "--screenshot": true, "--record": true };

// Under node there is no page: only a headless run, --help and --version can be run.
function refuseWindowRuns(args) {
  const options = [];
  for (let i = 0; i < args.length; ++i) {
    options.push(args[i].toString("latin1"));
    if (kValued.has(options[options.length - 1])) ++i;
  }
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

// The module names each output's file /host/N (N one number for each name the program would
// take for one file), and a name that is another's FILE.partial is that one's /host/N.partial,
// so the program finds two outputs on one file as it does natively. Gives the arguments for
// the module and the host's file of each /host/N.
function outputsToHost(args) {
  const named = [];  // [index of the argument, where its name starts]
  for (let i = 0; i + 1 < args.length; ++i) {
    const option = args[i].toString("latin1");
    if (kValued.has(option) && !(option in kOutputs)) {
      ++i;
      continue;
    }
    if (!(option in kOutputs)) continue;
    const value = args[++i];
    const start = kOutputs[option] ? value.indexOf(":") + 1 : 0;
    // A value the program refuses reaches it as it was given, to be named in its message.
    if ((kOutputs[option] && start === 0) || start >= value.length) continue;
    named.push([i, start]);
  }
  const lexical = new Map();  // lexical name -> its index in hosts
  const hosts = [];
  const names = named.map(([i, start]) => lexicalName(args[i].subarray(start)));
  const all = new Set(names);
  const inside = (name) => {
    if (name.endsWith(".partial") && all.has(name.slice(0, -".partial".length))) {
      return inside(name.slice(0, -".partial".length)) + ".partial";
    }
    if (!lexical.has(name)) {
      lexical.set(name, hosts.length);
      hosts.push(null);
    }
    return `/host/${lexical.get(name)}`;
  };
  const moduleArgs = args.map((arg) => arg.toString("utf8"));
  named.forEach(([i, start], k) => {
    const name = inside(names[k]);
    const index = Number(name.slice("/host/".length).split(".")[0]);
    if (!name.includes(".partial")) hosts[index] ??= args[i].subarray(start);
    moduleArgs[i] = args[i].subarray(0, start).toString("utf8") + name;
  });
  return { moduleArgs, hosts };
}

// ---------------------------------------------------------------- the host's files

// Node's error codes as the module's errno values (WebAssembly's system interface numbers).
const kErrno = { EACCES: 2, EAGAIN: 6, EBADF: 8, EBUSY: 10, EDQUOT: 19, EEXIST: 20, EFBIG: 22, EINTR: 27,
                 EINVAL: 28, EIO: 29, EISDIR: 31, ELOOP: 32, EMFILE: 33, ENAMETOOLONG: 37, ENFILE: 41,
                 ENODEV: 43, ENOENT: 44, ENOSPC: 51, ENOTDIR: 54, ENXIO: 60, EPERM: 63, EPIPE: 64,
                 EROFS: 69, ETXTBSY: 74, EXDEV: 75 };
const S_IFDIR = 0o040000, S_IFREG = 0o100000, S_IFCHR = 0o020000;

// The file system mounted at /host: each name /host/N(.partial)* is the host's file of N,
// with the suffixes. What the program does to it (open, write, write at an offset, cut back,
// rename, remove) is done to the host's file at once. A directory stands as one, so the
// program refuses it; a device, FIFO or socket stands as a device, written in place.
function hostFileSystem(FS, hosts) {
  const errnoOf = (error) => {
    if (!error || !error.code) throw error;
    return new FS.ErrnoError(kErrno[error.code] ?? kErrno.EIO);
  };
  const host = (fn) => {
    try {
      return fn();
    } catch (error) {
      throw errnoOf(error);
    }
  };
  const fileOf = (name) => {
    const match = /^(\d+)((?:\.partial)*)$/.exec(name);
    if (!match || !hosts[Number(match[1])]) throw new FS.ErrnoError(kErrno.ENOENT);
    return Buffer.concat([hosts[Number(match[1])], Buffer.from(match[2])]);
  };
  const modeOf = (stat) => (stat.isDirectory() ? S_IFDIR | 0o777 : stat.isFile() ? S_IFREG | 0o666 : S_IFCHR | 0o666);
  const fileOps = {
    getattr: (node) => {
      const stat = host(() => fs.statSync(node.host));
      return { dev: stat.dev, ino: stat.ino, mode: modeOf(stat), nlink: stat.nlink, uid: stat.uid, gid: stat.gid,
               rdev: stat.rdev, size: stat.size, atime: stat.atime, mtime: stat.mtime, ctime: stat.ctime,
               blksize: stat.blksize, blocks: stat.blocks };
    },
    setattr: (node, attr) => {
      if (attr.size !== undefined) host(() => fs.truncateSync(node.host, attr.size));
    },
  };
  const streamOps = {
    open: (stream) => {
      const access = stream.flags & 3;  // O_RDONLY, O_WRONLY, O_RDWR: the same numbers on both sides
      const append = stream.flags & 0o2000 ? fs.constants.O_APPEND : 0;
      stream.hostFd = host(() => fs.openSync(stream.node.host, access | append));
    },
    close: (stream) => host(() => fs.closeSync(stream.hostFd)),
    // A plain file is written at the stream's position; anything else as a stream.
    write: (stream, buffer, offset, length, position) =>
      host(() => fs.writeSync(stream.hostFd, buffer, offset, length, FS.isFile(stream.node.mode) ? position : null)),
    read: (stream, buffer, offset, length, position) =>
      host(() => fs.readSync(stream.hostFd, buffer, offset, length, FS.isFile(stream.node.mode) ? position : null)),
    llseek: (stream, offset, whence) => {
      const base = whence === 1 ? stream.position : whence === 2 ? host(() => fs.fstatSync(stream.hostFd)).size : 0;
      if (base + offset < 0) throw new FS.ErrnoError(kErrno.EINVAL);
      return base + offset;
    },
  };
  const fileNode = (parent, name, mode, file) => {
    const node = FS.createNode(parent, name, mode, 0);
    node.host = file;
    node.node_ops = fileOps;
    node.stream_ops = streamOps;
    return node;
  };
  const rootOps = {
    getattr: () => ({ dev: 1, ino: 1, mode: S_IFDIR | 0o777, nlink: 1, uid: 0, gid: 0, rdev: 0, size: 4096,
                      atime: new Date(0), mtime: new Date(0), ctime: new Date(0), blksize: 4096, blocks: 8 }),
    lookup: (parent, name) => {
      const file = fileOf(name);
      return fileNode(parent, name, modeOf(host(() => fs.statSync(file))), file);
    },
    // A new file, made as any program's are (0666 less the umask).
    mknod: (parent, name, mode) => {
      const file = fileOf(name);
      host(() => fs.closeSync(fs.openSync(file, "w", 0o666)));
      return fileNode(parent, name, S_IFREG | 0o666, file);
    },
    rename: (node, newDir, newName) => {
      const file = fileOf(newName);
      host(() => fs.renameSync(node.host, file));
      node.name = newName;
      node.host = file;
    },
    unlink: (parent, name) => host(() => fs.unlinkSync(fileOf(name))),
    readdir: () => [".", ".."],
  };
  return {
    mount: () => {
      const root = FS.createNode(null, "/", S_IFDIR | 0o777, 0);
      root.node_ops = rootOps;
      root.stream_ops = {};
      return root;
    },
  };
}

// Standard output and error as the host's: the bytes the program writes, each line of
// standard error with the module's names of the outputs given back as the host's.
function hostStandardStreams(FS, hosts) {
  let line = Buffer.alloc(0);
  const named = (bytes) =>
    Buffer.from(bytes.toString("latin1").replace(/\/host\/(\d+)((?:\.partial)*)/g, (whole, index, suffix) =>
      hosts[Number(index)] ? oneLine(hosts[Number(index)]).toString("latin1") + suffix : whole), "latin1");
  const toStderr = (bytes) => {
    line = Buffer.concat([line, bytes]);
    for (let end = line.indexOf(0x0a); end >= 0; end = line.indexOf(0x0a)) {
      writeAll(2, Buffer.concat([named(line.subarray(0, end)), Buffer.from("\n")]));
      line = line.subarray(end + 1);
    }
  };
  const stream = (fd, take) => {
    const s = FS.getStream(fd);
    s.stream_ops = {
      ...s.stream_ops,
      write: (_, buffer, offset, length) => {
        try {
          take(Buffer.from(buffer.buffer, buffer.byteOffset + offset, length));
        } catch (error) {
          if (!error.code) throw error;
          throw new FS.ErrnoError(kErrno[error.code] ?? kErrno.EIO);
        }
        return length;
      },
    };
  };
  stream(1, (bytes) => writeAll(1, Buffer.from(bytes)));
  stream(2, toStderr);
  return () => line.length && writeAll(2, named(line));
}

// ---------------------------------------------------------------- --capture's folders

// Each --capture F:DIR is written to /capture/K in the module; gives the host's folder of each.
function capturesToMemory(args, moduleArgs) {
  const folders = [];
  for (let i = 0; i + 1 < args.length; ++i) {
    const option = args[i].toString("latin1");
    if (!kValued.has(option)) continue;
    ++i;
    const start = args[i].indexOf(":") + 1;
    if (option !== "--capture" || start === 0 || start >= args[i].length) continue;
    moduleArgs[i] = `${args[i].subarray(0, start).toString("utf8")}/capture/${folders.length}`;
    folders.push(args[i].subarray(start));
  }
  return folders;
}

const kReasons = { EACCES: "Permission denied", EDQUOT: "Disk quota exceeded", EEXIST: "File exists",
                   EFBIG: "File too large", EIO: "Input/output error", EISDIR: "Is a directory",
                   ENAMETOOLONG: "File name too long", ENOENT: "No such file or directory",
                   ENOSPC: "No space left on device", ENOTDIR: "Not a directory", EPERM: "Operation not permitted",
                   EROFS: "Read-only file system" };

// Copies the module's folder to the host's: the folder made when missing, each file written
// beside its name (NAME.partial) and renamed when whole. A file that cannot be written takes
// back the files copied before it, and the folder when the copy made it, and ends the run
// with one line and status 1.
function copyCapture(FS, inside, host) {
  const written = [];
  let madeFolder = false;
  let current = host;
  try {
    let info = null;
    try {
      info = fs.statSync(host);
    } catch (error) {
      if (error.code !== "ENOENT") throw error;
    }
    if (!info) {
      fs.mkdirSync(host);
      madeFolder = true;
    } else if (!info.isDirectory()) {
      throw Object.assign(new Error("not a directory"), { code: "ENOTDIR" });
    }
    for (const name of FS.readdir(inside)) {
      if (name === "." || name === "..") continue;
      current = Buffer.concat([host, Buffer.from(`/${name}`)]);
      const partial = Buffer.concat([current, Buffer.from(".partial")]);
      written.push(partial);
      fs.writeFileSync(partial, FS.readFile(`${inside}/${name}`));
      fs.renameSync(partial, current);
      written[written.length - 1] = current;
    }
  } catch (error) {
    for (const file of written) fs.rmSync(file, { force: true });
    if (madeFolder) fs.rmSync(host, { recursive: true, force: true });
    fail(1, "cannot write ", current, `: ${kReasons[error.code] || reason(error)}`);
  }
}

// ---------------------------------------------------------------- the run

// The pictures, sounds and fonts, from one of the site's packs into the module's files:
// checked against its bounds (runner.js), its WebP and FLAC parts decoded by Debian's dwebp
// and flac. Un-gzipping stops at the pack's limit, so that a gzip bomb takes no more memory
// than that. Both packs are unpacked before the run: here nothing arrives late.
async function loadPack(module, site, name) {
  const file = path.resolve(site, name);
  let packed;
  try {
    const { size } = fs.statSync(file);
    if (size === 0) throw new Error("empty or cut short");
    if (size > stackelPackLimits.packed) throw new Error(`larger than ${stackelPackLimits.packed} bytes`);
    packed = zlib.gunzipSync(fs.readFileSync(file), { maxOutputLength: stackelPackLimits.packed });
  } catch (error) {
    if (error.code === "ENOENT") throw new Error("no such file");
    if (error.code === "EISDIR") throw new Error("a folder, not the pack");
    if (error.code === "ERR_BUFFER_TOO_LARGE") throw new Error(`unpacks to more than ${stackelPackLimits.packed} bytes`);
    if (!error.code) throw error;
    throw new Error(`not a whole gzip stream (${error.message})`);
  }
  stackelWriteFiles(module.FS, await stackelDecodePack(stackelParsePack(packed), decoders));
}

// A file of the site, read whole; a failure names it.
function siteFile(site, name, use) {
  const file = path.join(site, name);
  try {
    return use(file);
  } catch (error) {
    return fail(1, `${file}: ${error.code === "ENOENT" ? "no such file" : reason(error)}`);
  }
}

async function main() {
  const [siteBytes, ...args] = rawArguments();
  if (!siteBytes || siteBytes[0] === "-".charCodeAt(0)) {
    fail(1, "no site folder given: usage: node web/headless-node.cjs SITE_DIR --headless OPTION...");
  }
  const site = siteBytes.toString("utf8");
  let siteInfo;
  try {
    siteInfo = fs.statSync(site);
  } catch (error) {
    fail(1, `${site}: ${error.code === "ENOENT" ? "no such site folder" : reason(error)}`);
  }
  if (!siteInfo.isDirectory()) fail(1, `${site}: not a site folder`);
  refuseWindowRuns(args);
  const { moduleArgs, hosts } = outputsToHost(args);
  const captures = capturesToMemory(args, moduleArgs);

  // A close request is taken at the program's next flip, which asks for it (close_signals.cpp):
  // every 50 ms it gives the event loop a turn, where the handlers run.
  let closeRequested = false;
  let lastTurn = Date.now();
  let turns = 0;
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, () => { closeRequested = true; });

  const createStackel = siteFile(site, "stackel.js", (file) => require(path.resolve(file)));
  const wasmBinary = siteFile(site, "stackel.wasm.gz", (file) => zlib.gunzipSync(fs.readFileSync(file)));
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
      hostTurn: () => new Promise((resolve) => setImmediate(() => {
        // The run's garbage (the writes' views, the turns' promises) is collected a few times
        // a second, before the heap grows to hold it: a few megabytes less at the peak, for
        // well under a millisecond each time.
        if (++turns % 5 === 0) collectGarbage();
        lastTurn = Date.now();
        resolve();
      })),
    });
  } catch (error) {
    fail(1, `${path.join(site, "stackel.wasm.gz")}: not a program this runner can start: ${reason(error)}`);
  }
  for (const pack of ["assets.gz", "scene.gz"]) {
    try {
      await loadPack(module, site, pack);
    } catch (error) {
      fail(1, `${path.join(site, pack)}: ${reason(error)}`);
    }
  }
  // A capture quotes the program's lines from the site's sources.gz (program_sources.h).
  if (captures.length > 0) {
    const sources = siteFile(site, "sources.gz", (file) => JSON.parse(zlib.gunzipSync(fs.readFileSync(file))));
    for (const [file, text] of Object.entries(sources)) {
      module.FS.mkdirTree(`/sources/${file.slice(0, file.lastIndexOf("/"))}`);
      module.FS.writeFile(`/sources/${file}`, text);
    }
  }
  collectGarbage();
  module.FS.mkdir("/host");
  module.FS.mkdir("/capture");
  module.FS.mount(hostFileSystem(module.FS, hosts), {}, "/host");
  const flush = hostStandardStreams(module.FS, hosts);
  let code;
  try {
    code = await stackelMain(module, moduleArgs);
  } catch (error) {
    flush();
    fail(1, `the program stopped: ${reason(runtimeSaid.find((t) => t.startsWith("Aborted(")) ?? error)}`);
  }
  flush();
  captures.forEach((host, k) => {
    if (module.FS.analyzePath(`/capture/${k}`).exists) copyCapture(module.FS, `/capture/${k}`, host);
  });
  process.exit(code);
}

process.on("uncaughtException", (error) => fail(1, `the runner stopped: ${reason(error)}`));
process.on("unhandledRejection", (error) => fail(1, `the runner stopped: ${reason(error)}`));
main();
