// The program's files that its drawing calls name (sources.gz: a JSON object from each
// file's path to its text), for the source panel and for a headless run's capture.
import { fetchGzip } from "./loading.js";

// The site's is about 60 kB.
const kSourcesLimit = 16 * 1024 * 1024;

let sources = null;
export const fetchSources = () =>
  (sources ??= fetchGzip("sources.gz", kSourcesLimit).then((bytes) => JSON.parse(new TextDecoder().decode(bytes))));

// Into the module's /sources/, where a capture quotes the lines from.
export async function writeSources(FS) {
  for (const [file, text] of Object.entries(await fetchSources())) {
    FS.mkdirTree(`/sources/${file.slice(0, file.lastIndexOf("/"))}`);
    FS.writeFile(`/sources/${file}`, text);
  }
}
