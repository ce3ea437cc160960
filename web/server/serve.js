// A small static server for the built site, on the loopback address only: files only (no
// folder listings; "/" is index.html), each sent precompressed when the browser accepts it
// (FILE.br or FILE.gz beside FILE, with Content-Encoding), and one log line a request, a
// malformed one included. Used by scripts/run-web.sh and the browser tests.
// Usage: node web/server/serve.js SITE_DIR [PORT]   (default 8640; 0 takes a free port)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import stream from "node:stream";
import { fileURLToPath } from "node:url";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".txt": "text/plain; charset=utf-8",
  ".wasm": "application/wasm",
  ".gz": "application/gzip",
  ".png": "image/png",
  ".json": "application/json; charset=utf-8",
};
// The encodings a file may have beside it, best first.
const kEncodings = [
  ["br", ".br"],
  ["gzip", ".gz"],
];

// The path a request names, decoded, or null when it is malformed (not a path from the
// root, a broken %-escape, a NUL or a backslash).
function requestedName(urlPath) {
  try {
    const name = decodeURIComponent(urlPath);
    return name.startsWith("/") && !name.includes("\0") && !name.includes("\\") ? name : null;
  } catch {
    return null;
  }
}

// The regular file inside `root` that the name gives, or null.
function fileFor(root, name) {
  if (name.split("/").includes("..")) return null;
  const file = path.join(root, name.endsWith("/") ? name + "index.html" : name);
  try {
    const real = fs.realpathSync(file);
    return (real === root || real.startsWith(root + path.sep)) && fs.statSync(real).isFile() ? real : null;
  } catch {
    return null;
  }
}

// A file opened for sending, with its size: { fd, size }. Anything but a regular file is
// refused as a file that cannot be read.
function openToSend(file) {
  const fd = fs.openSync(file, "r");
  try {
    const stat = fs.fstatSync(fd);
    if (!stat.isFile()) throw Object.assign(new Error("not a regular file"), { code: "EISDIR" });
    return { fd, size: stat.size };
  } catch (error) {
    fs.closeSync(fd);
    throw error;
  }
}

// A server of the folder; log(line) gets one line a request. It holds a file open only while
// it sends it: a HEAD opens none, and a download ends (its file closed) when it is sent, when
// the client goes away or when the file cannot be read.
export function createServer(siteDir, log = (line) => process.stdout.write(line + "\n")) {
  const root = fs.realpathSync(siteDir);
  const server = http.createServer((request, response) => {
    const said = (status, why = "") =>
      log(
        `${request.socket.remoteAddress} "${request.method} ${JSON.stringify(request.url).slice(1, -1)}" ${status}` +
          (why ? ` (${why})` : ""),
      );
    const finish = (status, headers = {}, why = "") => {
      response.writeHead(status, headers);
      response.end();
      said(status, why);
    };
    // A file that cannot be read: 503 while the server has no descriptor to spare, else 500.
    const unreadable = (file, error) =>
      finish(
        ["EMFILE", "ENFILE"].includes(error.code) ? 503 : 500,
        {},
        `${path.relative(root, file)}: ${error.code || error.message}`,
      );
    if (request.method !== "GET" && request.method !== "HEAD") return finish(405, { Allow: "GET, HEAD" });
    const name = requestedName(request.url.split("?")[0]);
    if (name === null) return finish(400);
    const file = fileFor(root, name);
    if (!file) return finish(404);
    const accepted = String(request.headers["accept-encoding"] || "")
      .split(",")
      .map((e) => e.trim().split(";")[0]);
    const headers = {
      "Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
      "X-Content-Type-Options": "nosniff",
    };
    let sent = file;
    if (path.extname(file) !== ".gz" && path.extname(file) !== ".br") {
      headers.Vary = "Accept-Encoding";
      for (const [encoding, suffix] of kEncodings) {
        if (accepted.includes(encoding) && fs.existsSync(file + suffix)) {
          sent = file + suffix;
          headers["Content-Encoding"] = encoding;
          break;
        }
      }
    }
    if (request.method === "HEAD") {
      try {
        headers["Content-Length"] = fs.statSync(sent).size;
      } catch (error) {
        return unreadable(sent, error);
      }
      return finish(200, headers);
    }
    let opened;
    try {
      opened = openToSend(sent);
    } catch (error) {
      return unreadable(sent, error);
    }
    headers["Content-Length"] = opened.size;
    response.writeHead(200, headers);
    said(200);
    // A read that fails once the answer has begun can only cut it short: the client sees a
    // download shorter than its length, and the log a line of its own.
    stream.pipeline(fs.createReadStream(null, { fd: opened.fd }), response, (error) => {
      if (error && error.code !== "ERR_STREAM_PREMATURE_CLOSE") {
        log(
          `${request.socket.remoteAddress} "GET ${JSON.stringify(request.url).slice(1, -1)}" cut short (${error.code || error.message})`,
        );
      }
    });
  });
  // A request that is not HTTP: one line, a 400, the connection closed. A client that went
  // away made no request.
  server.on("clientError", (error, socket) => {
    if (error.code === "ECONNRESET") {
      socket.destroy();
      return;
    }
    log(`${socket.remoteAddress} malformed request (${error.code || error.message}) 400`);
    if (socket.writable) socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
  });
  return server;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [site, port = "8640"] = process.argv.slice(2);
  if (!site || !fs.existsSync(site)) {
    process.stderr.write("usage: node web/server/serve.js SITE_DIR [PORT]\n");
    process.exit(2);
  }
  const server = createServer(site);
  // A connection that cannot be taken (no descriptor to spare) is said and the server goes on;
  // one that cannot listen ends it.
  server.on("error", (error) => {
    process.stderr.write(`serve.js: ${error.message}\n`);
    if (error.syscall !== "accept") process.exit(1);
  });
  server.listen(Number(port), "127.0.0.1", () => {
    process.stdout.write(`Serving ${site} at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)\n`);
  });
}
