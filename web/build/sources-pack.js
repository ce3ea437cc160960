// Packs the program's source files that its drawing calls name, for the page's source panel:
// one gzip file holding a JSON object from each file's path (relative to the repository, as
// the frame's record names it) to its text.
// Usage: node web/build/sources-pack.js OUT.gz FILE...   (run from the repository's top)
import fs from "node:fs";
import zlib from "node:zlib";

const [out, ...files] = process.argv.slice(2);
const sources = {};
for (const file of files) sources[file] = fs.readFileSync(file, "utf8");
fs.writeFileSync(`${out}.partial`, zlib.gzipSync(JSON.stringify(sources), { level: 9 }));
fs.renameSync(`${out}.partial`, out);
