// The host's files as the module sees them: the outputs' files under /host, written as the
// program writes them, and standard output and error.
import fs from "node:fs";
import { oneLine, writeAll } from "./messages.js";

// Node's error codes as the module's errno values (WebAssembly's system interface numbers).
const kErrno = {
  EACCES: 2,
  EAGAIN: 6,
  EBADF: 8,
  EBUSY: 10,
  EDQUOT: 19,
  EEXIST: 20,
  EFBIG: 22,
  EINTR: 27,
  EINVAL: 28,
  EIO: 29,
  EISDIR: 31,
  ELOOP: 32,
  EMFILE: 33,
  ENAMETOOLONG: 37,
  ENFILE: 41,
  ENODEV: 43,
  ENOENT: 44,
  ENOSPC: 51,
  ENOTDIR: 54,
  ENXIO: 60,
  EPERM: 63,
  EPIPE: 64,
  EROFS: 69,
  ETXTBSY: 74,
  EXDEV: 75,
};
const S_IFDIR = 0o040000,
  S_IFREG = 0o100000,
  S_IFCHR = 0o020000;

// The module's names of the outputs (/host/N, with its .partial suffixes) in a text given back
// as the host's names, each written by `form`: what the program writes names an output as
// the user gave it, as it does natively.
function hostNamesIn(bytes, hosts, form) {
  return Buffer.from(
    bytes
      .toString("latin1")
      .replace(/\/host\/(\d+)((?:\.partial)*)/g, (whole, index, suffix) =>
        hosts[Number(index)] ? form(hosts[Number(index)]).toString("latin1") + suffix : whole,
      ),
    "latin1",
  );
}

// The length of the well-formed UTF-8 sequence at bytes[at], or 0 where none begins.
function utf8Length(bytes, at) {
  const lead = bytes[at];
  if (lead < 0x80) return 1;
  let length = 0,
    low = 0x80,
    high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) length = 2;
  else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead === 0xe0) low = 0xa0;
    if (lead === 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead === 0xf0) low = 0x90;
    if (lead === 0xf4) high = 0x8f;
  } else return 0;
  if (bytes.length - at < length || bytes[at + 1] < low || bytes[at + 1] > high) return 0;
  for (let i = 2; i < length; ++i) if (bytes[at + i] < 0x80 || bytes[at + i] > 0xbf) return 0;
  return length;
}

// A name inside a JSON string as the program's JSON writer puts it (json_writer.cpp): a quote
// and a backslash escaped, a control byte and a byte of no well-formed UTF-8 sequence as \u00XX.
function jsonText(bytes) {
  const parts = [];
  for (let at = 0; at < bytes.length; ) {
    const length = utf8Length(bytes, at);
    if (bytes[at] === 0x22 || bytes[at] === 0x5c) parts.push(Buffer.of(0x5c, bytes[at]));
    else if (bytes[at] < 0x20 || length === 0) parts.push(Buffer.from(`\\u${bytes[at].toString(16).padStart(4, "0")}`));
    else {
      parts.push(bytes.subarray(at, at + length));
      at += length;
      continue;
    }
    ++at;
  }
  return Buffer.concat(parts);
}

// Writes all of bytes to the descriptor, at `position` (null: where it stands).
function writeWhole(fd, bytes, position) {
  for (let done = 0; done < bytes.length; ) {
    done += fs.writeSync(fd, bytes, done, bytes.length - done, position === null ? null : position + done);
  }
}

// The file system mounted at /host: each name /host/N(.partial)* is the host's file or folder
// of N, with the suffixes, and a name inside a folder is the host's name inside it. What the
// program does to them (open, write, write at an offset, cut back, rename, remove, make or
// remove a folder) is done to the host's at once. A device, FIFO or socket stands as a
// device, written in place. The trace (the module's file `traceFile`) is written with the
// outputs its records name (a Failure's message) given back as the host's names; its records
// come whole in each write, so no name is split between two. The host's file is then longer or
// shorter than the module's by the node's `shift`, which its positions, size and cuts allow for.
export function hostFileSystem(FS, hosts, traceFile = null) {
  const errnoOf = (error) => {
    if (!error || !error.code) throw error;
    return new FS.ErrnoError(kErrno[error.code] ?? kErrno.EIO);
  };
  const host = (fn) => {
    try {
      return fn();
    } catch (error) {
      throw errnoOf(error);
    }
  };
  // The host's name of a name in a folder: /host itself, or a folder of the host.
  const hostName = (parent, name) => {
    if (parent.host) return Buffer.concat([parent.host, Buffer.from(`/${name}`)]);
    const match = /^(\d+)((?:\.partial)*)$/.exec(name);
    if (!match || !hosts[Number(match[1])]) throw new FS.ErrnoError(kErrno.ENOENT);
    return Buffer.concat([hosts[Number(match[1])], Buffer.from(match[2])]);
  };
  const modeOf = (stat) => (stat.isDirectory() ? S_IFDIR | 0o777 : stat.isFile() ? S_IFREG | 0o666 : S_IFCHR | 0o666);
  const attributes = (stat) => ({
    dev: stat.dev,
    ino: stat.ino,
    mode: modeOf(stat),
    nlink: stat.nlink,
    uid: stat.uid,
    gid: stat.gid,
    rdev: stat.rdev,
    size: stat.size,
    atime: stat.atime,
    mtime: stat.mtime,
    ctime: stat.ctime,
    blksize: stat.blksize,
    blocks: stat.blocks,
  });
  const streamOps = {
    open: (stream) => {
      const access = stream.flags & 3; // O_RDONLY, O_WRONLY, O_RDWR: the same numbers on both sides
      const append = stream.flags & 0o2000 ? fs.constants.O_APPEND : 0;
      stream.hostFd = host(() => fs.openSync(stream.node.host, access | append));
      stream.namesOutputs = traceFile !== null && FS.getPath(stream.node) === traceFile;
    },
    close: (stream) => host(() => fs.closeSync(stream.hostFd)),
    // A plain file is written at the stream's position; anything else as a stream.
    write: (stream, buffer, offset, length, position) => {
      const at = FS.isFile(stream.node.mode) ? position : null;
      if (!stream.namesOutputs) return host(() => fs.writeSync(stream.hostFd, buffer, offset, length, at));
      const shift = stream.node.shift ?? 0;
      const bytes = hostNamesIn(Buffer.from(buffer.buffer, buffer.byteOffset + offset, length), hosts, jsonText);
      host(() => writeWhole(stream.hostFd, bytes, at === null ? null : at + shift));
      stream.node.shift = shift + bytes.length - length;
      return length;
    },
    read: (stream, buffer, offset, length, position) =>
      host(() => fs.readSync(stream.hostFd, buffer, offset, length, FS.isFile(stream.node.mode) ? position : null)),
    llseek: (stream, offset, whence) => {
      const base = whence === 1 ? stream.position : whence === 2 ? host(() => fs.fstatSync(stream.hostFd)).size : 0;
      if (base + offset < 0) throw new FS.ErrnoError(kErrno.EINVAL);
      return base + offset;
    },
  };
  const nodeOps = {
    getattr: (node) => {
      const stat = attributes(host(() => fs.statSync(node.host)));
      return { ...stat, size: stat.size - (node.shift ?? 0) };
    },
    // The program cuts a file back to nothing, or the trace to its last whole write.
    setattr: (node, attr) => {
      if (attr.size === undefined) return;
      if (attr.size === 0) node.shift = 0;
      host(() => fs.truncateSync(node.host, attr.size + (node.shift ?? 0)));
    },
    lookup: (parent, name) => {
      const file = hostName(parent, name);
      return hostNode(parent, name, modeOf(host(() => fs.statSync(file))), file);
    },
    // A new file or folder, made as any program's are (0666 or 0777 less the umask).
    mknod: (parent, name, mode) => {
      const file = hostName(parent, name);
      if (FS.isDir(mode)) {
        host(() => fs.mkdirSync(file, 0o777));
        return hostNode(parent, name, S_IFDIR | 0o777, file);
      }
      host(() => fs.closeSync(fs.openSync(file, "w", 0o666)));
      return hostNode(parent, name, S_IFREG | 0o666, file);
    },
    rename: (node, newDir, newName) => {
      const file = hostName(newDir, newName);
      host(() => fs.renameSync(node.host, file));
      node.name = newName;
      node.host = file;
    },
    unlink: (parent, name) => host(() => fs.unlinkSync(hostName(parent, name))),
    rmdir: (parent, name) => host(() => fs.rmdirSync(hostName(parent, name))),
    readdir: (node) => [".", "..", ...(node.host ? host(() => fs.readdirSync(node.host)) : [])],
  };
  const hostNode = (parent, name, mode, file) => {
    const node = FS.createNode(parent, name, mode, 0);
    node.host = file;
    node.node_ops = nodeOps;
    node.stream_ops = streamOps;
    return node;
  };
  return {
    mount: () => {
      const root = FS.createNode(null, "/", S_IFDIR | 0o777, 0);
      root.node_ops = {
        ...nodeOps,
        getattr: () => ({
          dev: 1,
          ino: 1,
          mode: S_IFDIR | 0o777,
          nlink: 1,
          uid: 0,
          gid: 0,
          rdev: 0,
          size: 4096,
          atime: new Date(0),
          mtime: new Date(0),
          ctime: new Date(0),
          blksize: 4096,
          blocks: 8,
        }),
        setattr: () => {},
      };
      root.stream_ops = {};
      return root;
    },
  };
}

// Standard output and error as the host's: the bytes the program writes, each line of
// standard error with the module's names of the outputs given back as the host's.
export function hostStandardStreams(FS, hosts) {
  let line = Buffer.alloc(0);
  const named = (bytes) => hostNamesIn(bytes, hosts, oneLine);
  const toStderr = (bytes) => {
    line = Buffer.concat([line, bytes]);
    for (let end = line.indexOf(0x0a); end >= 0; end = line.indexOf(0x0a)) {
      writeAll(2, Buffer.concat([named(line.subarray(0, end)), Buffer.from("\n")]));
      line = line.subarray(end + 1);
    }
  };
  const stream = (fd, take) => {
    const s = FS.getStream(fd);
    s.stream_ops = {
      ...s.stream_ops,
      write: (_, buffer, offset, length) => {
        try {
          take(Buffer.from(buffer.buffer, buffer.byteOffset + offset, length));
        } catch (error) {
          if (!error.code) throw error;
          throw new FS.ErrnoError(kErrno[error.code] ?? kErrno.EIO);
        }
        return length;
      },
    };
  };
  stream(1, (bytes) => writeAll(1, Buffer.from(bytes)));
  stream(2, toStderr);
  return () => line.length && writeAll(2, named(line));
}
