// The program in the page: the WebAssembly compiled once while it streams in, the pack read
// meanwhile, and for each run a fresh instance of the module (../stackel.js) with the
// pack's files, which calls into the page through `page` (web_backend.cpp's Module.page).
import createStackel from "../stackel.js";
import { writeFiles, programFacts } from "../shared/program.js";
import { compileProgram, readPack } from "./loading.js";
import { page } from "./state.js";

const compiled = compileProgram("stackel.wasm");
// What the title screen needs (its picture, the sounds, the fonts) comes first; the scene's
// pictures are fetched once the first title picture is shown (or when the program asks for
// one before that) and written into each run's files as they come: the program waits for a
// picture that is not there yet (Module.fileArrival).
const unpacked = readPack("assets.gz");
let scenePack = null;
export const fetchScene = () => (scenePack ??= readPack("scene.gz"));

// The instance is made while the pack is still being decoded; `fail` hears of a failed
// instantiation, which the module itself would not report.
export async function newModule(pageCalls, fail) {
  const program = await compiled;
  const module = await createStackel({
    noInitialRun: true,
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program), fail);
      return {};
    },
    // Resolves once the file is there; a scene pack that fails is said on the page, and the
    // program's load then fails as for any missing file.
    fileArrival: async (path) => {
      if (module.FS.analyzePath(path).exists) return;
      module.sceneWritten ??= fetchScene().then((files) => writeFiles(module.FS, files), fail);
      await module.sceneWritten;
    },
    print: (text) => console.log(text),
    printErr: (text) => {
      page.lines.push(text);
      console.error(text);
    },
    page: pageCalls,
  });
  page.facts ??= programFacts(module);
  writeFiles(module.FS, await unpacked);
  module.FS.mkdir("/out");
  return module;
}

// After a headless run: every file under /out, a --capture folder's too, by path.
export function readOut(FS, files, dir = "/out") {
  for (const name of FS.readdir(dir)) {
    if (name === "." || name === "..") continue;
    const path = `${dir}/${name}`;
    if (FS.isDir(FS.stat(path).mode)) readOut(FS, files, path);
    else files[path] = FS.readFile(path);
  }
}

// A device at `path` in the module's files that hands each write made to it to `take`, as a
// copy (the run's trace, which main.js passes to saved-runs.js).
export function writeDevice(FS, path, take) {
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    write: (stream, buffer, offset, length) => {
      take(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice());
      return length;
    },
  });
  FS.mkdev(path, device);
}
