// Copies JavaScript files without their comments, for the site: the page's modules carry
// their explanations in the repository, and a visitor's first load is a third smaller
// without them. The comments are those the parser finds (Debian's acorn, which emscripten
// brings), so no string or template is touched; a line that held only a comment goes with it.
// Usage: node web/build/strip-comments.js FILE... OUT_DIR
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const acorn = createRequire(import.meta.url)("/usr/share/nodejs/acorn");

function withoutComments(source) {
  const cuts = [];
  acorn.parse(source, {
    ecmaVersion: "latest",
    sourceType: "module",
    onComment: (block, text, start, end) => {
      while (start > 0 && (source[start - 1] === " " || source[start - 1] === "\t")) --start;
      if ((start === 0 || source[start - 1] === "\n") && source[end] === "\n") ++end;
      cuts.push([start, end]);
    },
  });
  let out = "";
  let at = 0;
  for (const [start, end] of cuts) {
    out += source.slice(at, start);
    at = end;
  }
  return out + source.slice(at);
}

const files = process.argv.slice(2, -1);
const outDir = process.argv[process.argv.length - 1];
for (const file of files) {
  fs.writeFileSync(path.join(outDir, path.basename(file)), withoutComments(fs.readFileSync(file, "utf8")));
}
