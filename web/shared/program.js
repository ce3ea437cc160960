// What the page and the node runner do alike with an instance of the module: write files
// into its file system (the pack's, the program's sources), read the facts the program gives
// of itself (web_facts.cpp), and call main so that its end, after any number of waits for a
// refresh, resolves a promise with its exit status.

// Each name is a path below the root; its folders are made as needed. The file system takes
// the bytes as they are, without a copy: the program only reads them, and every run (each
// its own module) may share them.
export function writeFiles(FS, files) {
  for (const [name, bytes] of files) {
    const parts = name.split("/");
    let dir = "";
    for (const part of parts.slice(0, -1)) {
      dir += "/" + part;
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    }
    FS.writeFile("/" + name, bytes, { canOwn: true });
  }
  return files.map(([name]) => name);
}

// sources.gz, the program's files that its drawing calls name (a JSON object from each
// file's path to its text), un-gzipped to at most this many bytes: the site's are about
// 15 kB.
export const sourcesLimit = 4 * 1024 * 1024;

// The sources' text as the program's lines: checked to be an object of texts.
export function parseSources(bytes) {
  let sources;
  try {
    sources = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    sources = null;
  }
  if (!sources || typeof sources !== "object" || Object.values(sources).some((text) => typeof text !== "string")) {
    throw new Error("not the program's sources");
  }
  return sources;
}

// Into the module's /sources/, where a capture quotes the program's lines from
// (program_sources.h).
export function writeSources(FS, sources) {
  for (const [file, text] of Object.entries(sources)) {
    FS.mkdirTree(`/sources/${file.slice(0, file.lastIndexOf("/"))}`);
    FS.writeFile(`/sources/${file}`, text);
  }
}

// { titleFlips, clickTarget: { x, y }, keys: { KEY: code }, stepViewKey,
//   options: [{ name, alias, argument, hostFile }] }
export const programFacts = (module) => JSON.parse(module.ccall("stackel_web_facts", "string", [], []));

// Calls main with the program's name and args; resolves to its exit status.
export function callMain(module, args) {
  const words = ["stackel", ...args];
  const argv = module._malloc(4 * (words.length + 1));
  words.forEach((word, i) => {
    const size = module.lengthBytesUTF8(word) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(word, at, size);
    module.HEAP32[(argv >> 2) + i] = at;
  });
  module.HEAP32[(argv >> 2) + words.length] = 0;
  return module.ccall("main", "number", ["number", "number"], [words.length, argv], { async: true });
}
