// Checked writes: descriptors written whole or not at all as far as the caller can tell, plain
// files cut back after a failed write, finished files renamed into place only when whole.
#include "platform/base/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/base/failure.h"
#include "platform/base/system_files.h"

namespace stackel {
namespace {

std::atomic<const std::atomic<bool>*> giveUpFlag{nullptr};

bool GivingUp() {
  const std::atomic<bool>* flag = giveUpFlag.load();
  return flag != nullptr && flag->load();
}

bool IsFifo(const std::string& path) {
  std::optional<os::FileInfo> info = os::InfoAt(path);
  return info && info->kind == os::FileInfo::Kind::Fifo;
}

// Opens path for writing, a failure told under the name the user gave. A FIFO waits for its
// reader, as any writer's open does, unless a close request gives the wait up: then -1.
int OpenForWriting(const std::string& path, const std::string& name) {
  if (GivingUp() && IsFifo(path)) return -1;
  for (;;) {
    int fd = os::OpenForWriting(path);
    if (fd >= 0) return fd;
    if (errno != EINTR) FailWrite(name, errno);
    if (GivingUp()) return -1;
  }
}

// What stands at path now: nothing, a plain file, or something else (a device, a FIFO). A
// directory is refused before anything is made.
enum class Existing { None, Plain, Other };
Existing ExistingAt(const std::string& path) {
  std::optional<os::FileInfo> info = os::InfoAt(path);
  if (!info) return Existing::None;
  if (info->kind == os::FileInfo::Kind::Directory) FailWrite(path, EISDIR);
  return info->kind == os::FileInfo::Kind::Plain ? Existing::Plain : Existing::Other;
}

// Writes all of data at the descriptor's position, or at offset when one is given, going on
// after interruptions; gives 0, or the errno of the write that failed.
int WriteWhole(int fd, const void* data, std::size_t size, std::optional<std::uint64_t> offset) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    long long n = offset ? os::WriteSomeAt(fd, at, size, *offset) : os::WriteSome(fd, at, size);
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
  if (fd_ >= 0) os::CloseFile(fd_);
}

void StreamFile::Write(std::string_view bytes) {
  if (givenUp_) return;
  if (fd_ < 0) FailWrite(path_, EBADF);
  int error = WriteAll(fd_, bytes.data(), bytes.size());
  if (error != 0) {
    // A cut record would break the one-record-a-line form: a plain file loses it again.
    std::optional<os::FileInfo> info = os::InfoOf(fd_);
    if (info && info->kind == os::FileInfo::Kind::Plain) (void)os::CutTo(fd_, whole_);
    FailWrite(path_, error);
  }
  whole_ += bytes.size();
}

void StreamFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (os::CloseFile(fd) != 0 && errno != EINTR) FailWrite(path_, errno);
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
    os::CloseFile(fd_);
    if (!partial_.empty()) os::RemoveFile(partial_);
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
  int error = (os::CloseFile(fd) == 0 || errno == EINTR) ? 0 : errno;
  if (partial_.empty()) {
    if (error != 0) FailWrite(path_, error);
    return;
  }
  if (error == 0) error = os::ReplaceWith(partial_, path_);
  if (error != 0) {
    os::RemoveFile(partial_);
    FailWrite(path_, error);
  }
}

}  // namespace stackel
