// Saved runs: Save run and Open run, imported by main.js once the first title picture is
// shown (or at once for a run opened before that).
//   The run on the page keeps its trace as the program writes it (main.js hands over the
//   writes to its trace device): the places where each flip's record ends, the newest few
//   megabytes as written, and all before them gzipped, so that a half hour's 156 MB of trace
//   is kept in some 5 MB. Save run downloads stackel-run.jsonl: the trace up to the flip on
//   the canvas, ended by the record of a run saved while it went on (page.facts.savedEnd),
//   which --replay plays to that flip and no further; a run that has ended, whole.
//   Open run, or a file dropped on the page, hands the file's bytes to main.js, which replays
//   it in a new run; a file over kMostBytes is refused by its size before it is read.
import { page, showStatus } from "./state.js";
import { announce } from "./words.js";

// The largest saved run opened: some 37 minutes of the scene at 60 flips a second. The run
// holds the trace twice (the file, and the program's copy that it replays from).
export const kMostBytes = 192 * 1024 * 1024;
const kSavedName = "stackel-run.jsonl";
// The writes of the newest segment are kept as written until there are this many bytes.
const kSegmentBytes = 4 * 1024 * 1024;

const saveButton = document.getElementById("save-run");

const compressed = (blob, stream) => new Response(blob.stream().pipeThrough(stream)).blob();

// Every record the program writes begins a line with its op.
const kFlip = new TextEncoder().encode('{"op":"Flip",');
const kEnd = new TextEncoder().encode('{"op":"End",');
const startsWith = (bytes, at, head) => head.every((byte, i) => bytes[at + i] === byte);

class KeptTrace {
  constructor() {
    this.packed = []; // the older segments: { bytes, gzip: a promise of the gzipped Blob }
    this.newest = []; // the newest segment's writes
    this.newestBytes = 0;
    this.bytes = 0; // written in all
    this.flipEnds = new Float64Array(4096); // [n]: where the line after flip n's begins
    this.flips = 0;
    this.ended = false; // the last record is the End record
  }

  // One write of the program's: whole records (trace.cpp writes no part of one).
  add(bytes) {
    for (let at = 0; at < bytes.length; ) {
      const next = bytes.indexOf(10, at) + 1 || bytes.length;
      this.ended = startsWith(bytes, at, kEnd);
      if (startsWith(bytes, at, kFlip)) this.flipEnded(this.bytes + next);
      at = next;
    }
    this.newest.push(bytes);
    this.newestBytes += bytes.length;
    this.bytes += bytes.length;
    if (this.newestBytes >= kSegmentBytes) {
      const segment = new Blob(this.newest);
      this.packed.push({ bytes: this.newestBytes, gzip: compressed(segment, new CompressionStream("gzip")) });
      this.newest = [];
      this.newestBytes = 0;
    }
  }

  flipEnded(end) {
    this.flips += 1;
    if (this.flips >= this.flipEnds.length) {
      const more = new Float64Array(this.flipEnds.length * 2);
      more.set(this.flipEnds);
      this.flipEnds = more;
    }
    this.flipEnds[this.flips] = end;
  }

  // The trace's first `end` bytes as a Blob, from what is kept now.
  async upTo(end) {
    const packed = [...this.packed];
    const newest = [...this.newest];
    const parts = [];
    let from = 0;
    for (const segment of packed) {
      if (from >= end) break;
      const plain = await compressed(await segment.gzip, new DecompressionStream("gzip"));
      parts.push(from + segment.bytes <= end ? plain : plain.slice(0, end - from));
      from += segment.bytes;
    }
    for (const bytes of newest) {
      if (from >= end) break;
      parts.push(from + bytes.length <= end ? bytes : bytes.subarray(0, end - from));
      from += bytes.length;
    }
    return new Blob(parts);
  }

  // What the trace keeps in memory: the gzipped segments once made, and the newest as written.
  async keptBytes() {
    let bytes = this.newestBytes + this.flipEnds.byteLength;
    for (const segment of this.packed) bytes += (await segment.gzip).size;
    return bytes;
  }
}

// The run being followed: its writes as main.js collects them, and what is kept of them.
let written = null;
let kept = null;

// A new run's trace: `run.written` holds its writes until they are taken at each flip.
export function follow(run) {
  written = run.written;
  kept = new KeptTrace();
  flipShown();
}

let keptMs = 0; // the time taken keeping the trace, for the measurements

export function flipShown() {
  if (!written) return;
  const start = performance.now();
  for (const bytes of written.splice(0)) kept.add(bytes);
  saveButton.disabled = kept.flips === 0;
  keptMs += performance.now() - start;
}

// The flip on the canvas: while paused, the kept flip shown, which B or the timeline may have
// taken back from the flip the pause holds.
const flipOnCanvas = () => Math.min(page.historyFlip ?? page.shownFlip, kept.flips);

// The saved run: its trace as a Blob, up to the flip on the canvas (or the last one kept) and
// the saved End record, with that flip; or the whole trace, once it ends with its End record,
// and no flip.
async function savedRunAndFlip() {
  flipShown();
  if (kept.ended) return { blob: await kept.upTo(kept.bytes), flip: null };
  const flip = flipOnCanvas();
  const trace = await kept.upTo(kept.flipEnds[flip]);
  return { blob: new Blob([trace, page.facts.savedEnd]), flip };
}
export const savedRun = async () => (await savedRunAndFlip()).blob;

async function save() {
  // The flip announced is the one saved, though the run goes on meanwhile.
  const { blob, flip } = await savedRunAndFlip();
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = kSavedName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  announce(flip === null ? `Saved the whole run as ${kSavedName}.` : `Saved the run to flip ${flip} as ${kSavedName}.`);
}
saveButton.addEventListener("click", () => {
  if (kept && kept.flips > 0) save().catch((error) => page.errors.push(`not saved: ${error}`));
});

// A saved run opened: the file's bytes to `replay` ({ name, bytes }), or the reason it is not
// opened on the status line and through the live region.
export async function open(file, replay) {
  if (file.size > kMostBytes) {
    const said =
      `${file.name} is not opened: ${(file.size / 1048576).toFixed(1)} MiB, more than the ` +
      `${kMostBytes / 1048576} MiB of the longest run the page replays.`;
    page.notice = { text: said, until: performance.now() + 8000 };
    showStatus(said);
    announce(said);
    return;
  }
  replay({ name: file.name || kSavedName, bytes: new Uint8Array(await file.arrayBuffer()) });
}

// For the tests and the curious: the saved run, what the run's trace keeps in memory now, its
// size as written, and the time the page has taken keeping it.
page.savedRuns = {
  savedRun,
  keptBytes: () => kept?.keptBytes() ?? 0,
  tracedBytes: () => kept?.bytes ?? 0,
  keptMs: () => keptMs,
};
