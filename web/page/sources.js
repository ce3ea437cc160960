// The program's files that its drawing calls name (sources.gz), for the source panel and for
// a headless run's capture, fetched once.
import { parseSources, sourcesLimit, writeSources as write } from "../shared/program.js";
import { fetchGzip } from "./loading.js";

let sources = null;
export const fetchSources = () => (sources ??= fetchGzip("sources.gz", sourcesLimit).then(parseSources));

// Into the module's /sources/, where a capture quotes the lines from.
export async function writeSources(FS) {
  write(FS, await fetchSources());
}
