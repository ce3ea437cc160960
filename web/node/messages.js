// How the runner ends as the native program does: one line on standard error, a status.
import fs from "node:fs";

// As the program writes a message: control characters escaped, any other byte as it is.
export function oneLine(bytes) {
  const named = { 0x0a: "\\n", 0x0d: "\\r", 0x09: "\\t" };
  const parts = [];
  for (const byte of bytes) {
    if (named[byte]) parts.push(Buffer.from(named[byte]));
    else if (byte < 0x20 || byte === 0x7f) parts.push(Buffer.from(`\\x${byte.toString(16).padStart(2, "0")}`));
    else parts.push(Buffer.of(byte));
  }
  return Buffer.concat(parts);
}

export function writeAll(fd, bytes) {
  for (let at = 0; at < bytes.length; ) {
    try {
      at += fs.writeSync(fd, bytes, at, bytes.length - at);
    } catch (error) {
      if (error.code !== "EAGAIN") throw error;
    }
  }
}

// Ends the runner with one line on standard error; pieces are strings or Buffers (names).
export function fail(status, ...pieces) {
  const message = Buffer.concat(pieces.map((p) => (Buffer.isBuffer(p) ? p : Buffer.from(String(p)))));
  try {
    writeAll(2, Buffer.concat([Buffer.from("stackel: "), oneLine(message), Buffer.from("\n")]));
  } finally {
    process.exit(status);
  }
}

// The first line of what went wrong, for a message, without the module's own wrapping.
export const reason = (error) =>
  String((error && error.message) || error)
    .split("\n")[0]
    .replace(/^(?:RuntimeError: )?Aborted\((.*)\)(?:\. Build with .*)?$/, "$1");
