// Checked writes: descriptors written whole or not at all as far as the caller can tell, plain
// files cut back after a failed write, finished files renamed into place only when whole.
#include "platform/base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/base/failure.h"

namespace stackel {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as any program's new files

std::atomic<const std::atomic<bool>*> giveUpFlag{nullptr};

bool GivingUp() {
  const std::atomic<bool>* flag = giveUpFlag.load();
  return flag != nullptr && flag->load();
}

bool IsFifo(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Opens path for writing, a failure told under the name the user gave. A FIFO waits for its
// reader, as any writer's open does, unless a close request gives the wait up: then -1.
int OpenForWriting(const std::string& path, const std::string& name) {
  if (GivingUp() && IsFifo(path)) return -1;
  for (;;) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd >= 0) return fd;
    if (errno != EINTR) FailWrite(name, errno);
    if (GivingUp()) return -1;
  }
}

// What stands at path now: nothing, a plain file, or something else (a device, a FIFO). A
// directory is refused before anything is made.
enum class Existing { None, Plain, Other };
Existing ExistingAt(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Existing::None;
  if (S_ISDIR(info.st_mode)) FailWrite(path, EISDIR);
  return S_ISREG(info.st_mode) ? Existing::Plain : Existing::Other;
}

// Writes all of data at the descriptor's position, or at offset when one is given, going on
// after interruptions; gives 0, or the errno of the write that failed.
int WriteWhole(int fd, const void* data, std::size_t size, std::optional<std::uint64_t> offset) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = offset ? pwrite(fd, at, size, static_cast<off_t>(*offset)) : write(fd, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    at += n;
    size -= static_cast<std::size_t>(n);
    if (offset) *offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

}  // namespace

void GiveUpWaitingOpensWhen(const std::atomic<bool>* flag) { giveUpFlag.store(flag); }

int WriteAll(int fd, const void* data, std::size_t size) { return WriteWhole(fd, data, size, std::nullopt); }

void FailWrite(const std::string& path, int error) {
  throw Failure("cannot write " + path + ": " + std::strerror(error));
}

// ---------------------------------------------------------------- StreamFile

StreamFile::StreamFile(std::string path) : path_(std::move(path)) {
  fd_ = OpenForWriting(path_, path_);
  givenUp_ = fd_ < 0;
}

StreamFile::~StreamFile() {
  if (fd_ >= 0) close(fd_);
}

void StreamFile::Write(std::string_view bytes) {
  if (givenUp_) return;
  if (fd_ < 0) FailWrite(path_, EBADF);
  int error = WriteAll(fd_, bytes.data(), bytes.size());
  if (error != 0) {
    // A cut record would break the one-record-a-line form: a plain file loses it again.
    struct stat info {};
    if (fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
      (void)!ftruncate(fd_, static_cast<off_t>(whole_));
    }
    FailWrite(path_, error);
  }
  whole_ += bytes.size();
}

void StreamFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) FailWrite(path_, errno);
}

// ---------------------------------------------------------------- FinishedFile

FinishedFile::FinishedFile(std::string path) : path_(std::move(path)) {
  // A device or FIFO is written in place: nothing may be renamed over it.
  if (ExistingAt(path_) != Existing::Other) partial_ = path_ + ".partial";
  fd_ = OpenForWriting(partial_.empty() ? path_ : partial_, path_);
  givenUp_ = fd_ < 0;
}

FinishedFile::~FinishedFile() {
  if (fd_ >= 0) {
    close(fd_);
    if (!partial_.empty()) unlink(partial_.c_str());
  }
}

void FinishedFile::Write(const void* data, std::size_t size) {
  int error = TryWrite(data, size);
  if (error != 0) FailWrite(path_, error);
}

int FinishedFile::TryWrite(const void* data, std::size_t size) noexcept {
  if (givenUp_) return 0;
  return fd_ < 0 ? EBADF : WriteAll(fd_, data, size);
}

void FinishedFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (givenUp_) return;
  if (fd_ < 0) FailWrite(path_, EBADF);
  int error = WriteWhole(fd_, data, size, offset);
  if (error != 0) FailWrite(path_, error);
}

void FinishedFile::Commit() {
  if (givenUp_) return;
  if (fd_ < 0) FailWrite(path_, EBADF);
  int fd = fd_;
  fd_ = -1;
  int error = (close(fd) == 0 || errno == EINTR) ? 0 : errno;
  if (partial_.empty()) {
    if (error != 0) FailWrite(path_, error);
    return;
  }
  if (error == 0 && rename(partial_.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(partial_.c_str());
    FailWrite(path_, error);
  }
}

}  // namespace stackel
