// Reading an asset file: opened without waiting (a FIFO without a writer would hold a plain
// open for ever), checked to be a plain file of a usable size, then read in one pass.
#include "platform/formats/asset_file.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/base/system_files.h"

namespace stackel {
namespace {

// Closes the descriptor however the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) os::CloseFile(fd);
  }
};

std::string SystemReason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

std::vector<std::uint8_t> ReadPlainFile(const std::string& path, std::uint64_t maxBytes) {
  Descriptor file{os::OpenForReading(path)};
  if (file.fd < 0) throw Failure(SystemReason("cannot open the file", errno));
  std::optional<os::FileInfo> info = os::InfoOf(file.fd);
  if (!info) throw Failure(SystemReason("cannot read the file", errno));
  if (info->kind == os::FileInfo::Kind::Directory) throw Failure("it is a directory, not a file");
  if (info->kind != os::FileInfo::Kind::Plain)
    throw Failure("it is not a plain file (a device, FIFO or socket)");
  std::uint64_t size = info->size;
  if (size > maxBytes) {
    throw Failure(std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                  " bytes of the largest file the program can use");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    long long n = os::ReadSome(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure(SystemReason("cannot read the file", errno));
    if (n == 0) break;  // the file shrank while it was read: what is there is decoded
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace stackel
