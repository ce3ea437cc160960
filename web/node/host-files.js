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

// The file system mounted at /host: each name /host/N(.partial)* is the host's file or folder
// of N, with the suffixes, and a name inside a folder is the host's name inside it. What the
// program does to them (open, write, write at an offset, cut back, rename, remove, make or
// remove a folder) is done to the host's at once. A device, FIFO or socket stands as a
// device, written in place.
export function hostFileSystem(FS, hosts) {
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
    },
    close: (stream) => host(() => fs.closeSync(stream.hostFd)),
    // A plain file is written at the stream's position; anything else as a stream.
    write: (stream, buffer, offset, length, position) =>
      host(() => fs.writeSync(stream.hostFd, buffer, offset, length, FS.isFile(stream.node.mode) ? position : null)),
    read: (stream, buffer, offset, length, position) =>
      host(() => fs.readSync(stream.hostFd, buffer, offset, length, FS.isFile(stream.node.mode) ? position : null)),
    llseek: (stream, offset, whence) => {
      const base = whence === 1 ? stream.position : whence === 2 ? host(() => fs.fstatSync(stream.hostFd)).size : 0;
      if (base + offset < 0) throw new FS.ErrnoError(kErrno.EINVAL);
      return base + offset;
    },
  };
  const nodeOps = {
    getattr: (node) => attributes(host(() => fs.statSync(node.host))),
    setattr: (node, attr) => {
      if (attr.size !== undefined) host(() => fs.truncateSync(node.host, attr.size));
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
  const named = (bytes) =>
    Buffer.from(
      bytes
        .toString("latin1")
        .replace(/\/host\/(\d+)((?:\.partial)*)/g, (whole, index, suffix) =>
          hosts[Number(index)] ? oneLine(hosts[Number(index)]).toString("latin1") + suffix : whole,
        ),
      "latin1",
    );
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
