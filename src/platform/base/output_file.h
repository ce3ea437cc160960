// The files the program writes, every write checked. A failure is a Failure that names the
// file and gives the system's reason: "cannot write PATH: No space left on device".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stackel {

// An open that waits (a FIFO's for its reader) is cut short by a signal; when `flag` is set by
// then (the run was asked to close), the open is given up and so is the file: nothing is made
// or changed at its name, its writes and its commit do nothing, and the run closes as it would
// have without it. Any other signal leaves the open waiting. A FIFO is not opened at all once
// the flag is set. Null (the default) gives up no open.
void GiveUpWaitingOpensWhen(const std::atomic<bool>* flag);

// Writes all of data to the descriptor, going on after interruptions; gives 0, or the errno
// of the write that failed.
int WriteAll(int fd, const void* data, std::size_t size);

// Throws the Failure of a write to path that failed with errno `error`.
[[noreturn]] void FailWrite(const std::string& path, int error);

// A file written as the run goes (the trace). What Write is given is in the file when Write
// returns; a write that fails cuts a plain file back to what was written whole before it.
// A FIFO is opened as any writer opens one, waiting for its reader (see GiveUpWaitingOpensWhen).
class StreamFile {
 public:
  explicit StreamFile(std::string path);
  ~StreamFile();
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  void Write(std::string_view bytes);
  void Close();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool givenUp_ = false;     // its open was given up for a close request
  std::uint64_t whole_ = 0;  // bytes written by writes that succeeded
};

// A file that is either whole or absent (a screenshot, the recorded sound): it is written
// beside its name (PATH.partial) and takes the name only at Commit. Dropped uncommitted, the
// partial file is removed. A device or FIFO already at the name is written in place.
class FinishedFile {
 public:
  explicit FinishedFile(std::string path);
  ~FinishedFile();
  FinishedFile(const FinishedFile&) = delete;
  FinishedFile& operator=(const FinishedFile&) = delete;

  void Write(const void* data, std::size_t size);
  // For callers that cannot take an exception (a C library's callbacks): gives 0 or the errno.
  int TryWrite(const void* data, std::size_t size) noexcept;
  // Overwrites bytes already written (a header filled in at the end).
  void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  void Commit();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string partial_;
  int fd_ = -1;
  bool givenUp_ = false;  // its open was given up for a close request
};

}  // namespace stackel
