// The Windows side of the system calls: UTF-8 paths turned into UTF-16 for the wide calls,
// every file opened binary and not inherited, the rename that replaces (MoveFileExW), the
// program's file from GetModuleFileNameW and its arguments from the wide command line.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwctype>
#include <string>

#include "platform/base/failure.h"
#include "platform/base/system_files.h"

namespace stackel::os {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                      nullptr);
  return utf8;
}

// The names Windows keeps for devices in every folder, whatever their extension: "con.png"
// is the console, not a file.
bool IsDeviceName(const std::wstring& path) {
  std::size_t start = path.find_last_of(L"\\/:");
  std::wstring name = path.substr(start == std::wstring::npos ? 0 : start + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && (name.back() == L' ')) name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towupper(c); });
  constexpr std::array<const wchar_t*, 6> kPlain = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kPlain) {
    if (name == device) return true;
  }
  bool numbered = name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0) &&
                  name[3] >= L'1' && name[3] <= L'9';
  return numbered;
}

FileInfo InfoFrom(const struct _stat64& info) {
  FileInfo::Kind kind = (info.st_mode & _S_IFMT) == _S_IFDIR   ? FileInfo::Kind::Directory
                        : (info.st_mode & _S_IFMT) == _S_IFREG ? FileInfo::Kind::Plain
                                                               : FileInfo::Kind::Other;
  return {kind, static_cast<std::uint64_t>(info.st_size)};
}

// The errno value closest to a Windows error, for the one line that says why.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

// The C runtime's writes and reads take an unsigned int count.
unsigned int Chunk(std::size_t size) {
  return static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

int OpenForWriting(const std::string& path) {
  std::wstring wide = Wide(path);
  if (IsDeviceName(wide)) {
    errno = EINVAL;
    return -1;
  }
  return _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

int OpenForReading(const std::string& path) {
  return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long long WriteSome(int fd, const void* data, std::size_t size) { return _write(fd, data, Chunk(size)); }

long long WriteSomeAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  // Windows has no write at an offset on a descriptor: the position is moved there and back.
  long long position = _lseeki64(fd, 0, SEEK_CUR);
  if (position < 0 || _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  int written = _write(fd, data, Chunk(size));
  int saved = errno;
  _lseeki64(fd, position, SEEK_SET);
  errno = saved;
  return written;
}

long long ReadSome(int fd, void* data, std::size_t size) { return _read(fd, data, Chunk(size)); }

int CutTo(int fd, std::uint64_t size) {
  int error = _chsize_s(fd, static_cast<long long>(size));
  if (error == 0) return 0;
  errno = error;
  return -1;
}

int CloseFile(int fd) { return _close(fd); }

std::optional<FileInfo> InfoAt(const std::string& path) {
  std::wstring wide = Wide(path);
  if (IsDeviceName(wide)) return FileInfo{FileInfo::Kind::Other, 0};
  struct _stat64 info {};
  if (_wstat64(wide.c_str(), &info) != 0) return std::nullopt;
  return InfoFrom(info);
}

std::optional<FileInfo> InfoOf(int fd) {
  struct _stat64 info {};
  if (_fstat64(fd, &info) != 0) return std::nullopt;
  return InfoFrom(info);
}

int ReplaceWith(const std::string& from, const std::string& to) {
  // rename() on Windows refuses a name that is taken; the finished file must replace it.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return ErrnoOf(GetLastError());
}

void RemoveFile(const std::string& path) { DeleteFileW(Wide(path).c_str()); }

int MakeFolder(const std::string& path) {
  // A device's name is no folder, and is refused as an open of it is.
  std::wstring wide = Wide(path);
  if (IsDeviceName(wide)) return EINVAL;
  return _wmkdir(wide.c_str()) == 0 ? 0 : errno;
}

void RemoveEmptyFolder(const std::string& path) { RemoveDirectoryW(Wide(path).c_str()); }

std::filesystem::path FilePath(const std::string& utf8) { return std::filesystem::path(Wide(utf8)); }

std::string Utf8Path(const std::filesystem::path& path) { return Narrow(path.wstring()); }

std::string ProgramFile() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw Failure("cannot find the program's own file (GetModuleFileNameW: error " +
                    std::to_string(GetLastError()) + ")");
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return Narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: a longer path
  }
}

void PrepareProcess() {
  // A missing disk (a:b.png on a machine with a floppy drive) is a failed open, not a dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (int fd : {0, 1, 2}) {
    if (_get_osfhandle(fd) != -1) continue;
    int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened >= 0 && opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
  // The messages are UTF-8 bytes, written as they are: no CR added before LF.
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  // main's argv is in the ANSI code page, which cannot hold every name; the wide command line
  // can.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(static_cast<HLOCAL>(wide));
  return arguments;
}

}  // namespace stackel::os
