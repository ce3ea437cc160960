// The POSIX side of the system calls (Linux, and the web build's virtual file system).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/base/failure.h"
#include "platform/base/system_files.h"

namespace stackel::os {
namespace {

// Wraps single POSIX calls, leaving errno for the caller to read, except that rename and mkdir
// hand back the errno value itself. The read and write wrappers do not loop, so a short count or
// EINTR is the caller's to handle, as WriteWhole does. Both stat lookups share InfoFrom for the
// kind and size.
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any program's new files

FileInfo InfoFrom(const struct stat& info) {
  FileInfo::Kind kind = S_ISDIR(info.st_mode)    ? FileInfo::Kind::Directory
                        : S_ISREG(info.st_mode)  ? FileInfo::Kind::Plain
                        : S_ISFIFO(info.st_mode) ? FileInfo::Kind::Fifo
                                                 : FileInfo::Kind::Other;
  return {kind, static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

int OpenForWriting(const std::string& path) {
  // Without O_NONBLOCK a FIFO's open waits here for a reader; a signal handler can end the wait
  // with EINTR, which the caller's loop checks for.
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
}

int OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

long long WriteSome(int fd, const void* data, std::size_t size) { return write(fd, data, size); }

long long WriteSomeAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  // pwrite leaves the file position alone, so later sequential writes go on from where they were.
  return pwrite(fd, data, size, static_cast<off_t>(offset));
}

long long ReadSome(int fd, void* data, std::size_t size) { return read(fd, data, size); }

int CutTo(int fd, std::uint64_t size) { return ftruncate(fd, static_cast<off_t>(size)); }

int CloseFile(int fd) { return close(fd); }

std::optional<FileInfo> InfoAt(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts as Directory.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return InfoFrom(info);
}

std::optional<FileInfo> InfoOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return InfoFrom(info);
}

int ReplaceWith(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

int MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

void RemoveEmptyFolder(const std::string& path) { rmdir(path.c_str()); }

std::filesystem::path FilePath(const std::string& utf8) { return utf8; }

std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

std::string ProgramFile() {
  // The link the kernel keeps in /proc for every process.
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw Failure("cannot find the program's own file (/proc/self/exe: " + error.message() + ")");
  return exe.string();
}

void PrepareProcess() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    // open takes the lowest free descriptor and the loop goes upward: with 0 open and 1 closed it
    // returns 1 itself. dup2 serves only when another number comes back.
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  // With both signals ignored, write fails with EPIPE or EFBIG, which WriteWhole returns as its
  // error.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With argc 0 the range is empty instead of starting past its end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace stackel::os
