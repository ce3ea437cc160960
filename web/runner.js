// What the page and the node runner share: unpacking the pack (see pack.cjs) into the
// module's file system, and calling main so that its end, after any number of waits for a
// refresh, resolves a promise with its exit status.
"use strict";

// Each name is a path below the root; its folders are made as needed.
function stackelUnpack(FS, bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const length = view.getUint32(0, true);
  const manifest = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length)));
  let at = 4 + length;
  for (const [name, size] of manifest) {
    const parts = name.split("/");
    let dir = "";
    for (const part of parts.slice(0, -1)) {
      dir += "/" + part;
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    }
    FS.writeFile("/" + name, bytes.subarray(at, at + size));
    at += size;
  }
  return manifest.map(([name]) => name);
}

// Calls main with the program's name and args; resolves to its exit status.
function stackelMain(module, args) {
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

if (typeof module !== "undefined") module.exports = { stackelUnpack, stackelMain };
