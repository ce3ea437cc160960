// The calls on files and the process that differ between the systems the program runs on,
// each in one place: system_posix.cpp (Linux, the web build's virtual file system) and
// system_windows.cpp. Paths are UTF-8 strings everywhere in the program; Windows takes them as
// UTF-16 here. Files are always binary: no system translates what the program writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace stackel::os {

// The standard streams' descriptors, the same on every system.
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// What stands at a path, or at an open file.
struct FileInfo {
  enum class Kind { Plain, Directory, Fifo, Other };  // Other: a device or a socket
  Kind kind = Kind::Plain;
  std::uint64_t size = 0;
};

// Opens path for writing, created or cut to nothing, not passed on to child processes. Gives
// the descriptor, or -1 with errno saying why. A name the system keeps for a device (Windows's
// CON, NUL, COM1...) is refused here as a file that cannot be made.
int OpenForWriting(const std::string& path);
// Opens path for reading without waiting (a FIFO without a writer would hold an open for
// ever); -1 with errno when it cannot.
int OpenForReading(const std::string& path);
// One write at the position, or at offset without moving the position; the system's count of
// bytes written, or -1 with errno.
long long WriteSome(int fd, const void* data, std::size_t size);
long long WriteSomeAt(int fd, const void* data, std::size_t size, std::uint64_t offset);
// One read at the position; bytes read (0 at the end), or -1 with errno.
long long ReadSome(int fd, void* data, std::size_t size);
// Waits until a read of fd would not fail with EAGAIN: a pipe opened without waiting has
// something to read, or its writer has gone (a FIFO that no writer has opened yet waits for
// one). 0, or -1 with errno (EINTR when a signal came). Plain files never wait.
int WaitToRead(int fd);
// 0 or -1 with errno.
int CutTo(int fd, std::uint64_t size);
int CloseFile(int fd);

std::optional<FileInfo> InfoAt(const std::string& path);
std::optional<FileInfo> InfoOf(int fd);

// Gives `from` the name `to`, replacing what is there; 0 or an errno value.
int ReplaceWith(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);
// Makes a folder; 0, or an errno value (EEXIST when something stands there already).
int MakeFolder(const std::string& path);
// Removes an empty folder; nothing when it cannot.
void RemoveEmptyFolder(const std::string& path);

// The path for the standard library's file-system calls, and back to UTF-8.
std::filesystem::path FilePath(const std::string& utf8);
std::string Utf8Path(const std::filesystem::path& path);

// The program's own file, an absolute path, as the system names it; throws Failure with the
// system's reason when it cannot tell.
std::string ProgramFile();

// Made ready before anything is opened: a standard stream closed at start is opened on the
// null device (so the first file opened cannot take its place and receive what was meant for
// the stream), a write to a closed pipe or past the file-size limit is a failed write and not
// a signal that kills the run, and standard output and error take bytes as they are.
void PrepareProcess();

// The command line's arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace stackel::os
