// --capture under node: the folder written in the module's memory and copied to the host's
// when the run ends.
import fs from "node:fs";
import { fail, kReasons, reason } from "./messages.js";

// Each --capture F:DIR is written to /capture/K in the module; gives the host's folder of each.
export function capturesToMemory(args, { valued }, moduleArgs) {
  const folders = [];
  for (let i = 0; i + 1 < args.length; ++i) {
    const option = args[i].toString("latin1");
    if (!valued.has(option)) continue;
    ++i;
    const start = args[i].indexOf(":") + 1;
    if (option !== "--capture" || start === 0 || start >= args[i].length) continue;
    moduleArgs[i] = `${args[i].subarray(0, start).toString("utf8")}/capture/${folders.length}`;
    folders.push(args[i].subarray(start));
  }
  return folders;
}

// Copies the module's folder to the host's: the folder made when missing, each file written
// beside its name (NAME.partial) and renamed when whole. A file that cannot be written takes
// back the files copied before it, and the folder when the copy made it, and ends the run
// with one line and status 1.
export function copyCapture(FS, inside, host) {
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
