// Reads the page's pack (see pack.cjs) into the module's file system: each name is a path
// below the root, its folders made as needed. Shared by the page and the node runner.
"use strict";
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
if (typeof module !== "undefined") module.exports = stackelUnpack;
