// The program's own file on Linux: the link the kernel keeps in /proc for every process.
#include <filesystem>
#include <system_error>

#include "platform/base/failure.h"
#include "platform/engine/program_file.h"

namespace stackel {

std::string ProgramFile() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw Failure("cannot find the program's own file (/proc/self/exe: " + error.message() +
                  "); --assets DIR names the folder of its pictures and sounds");
  }
  return exe.string();
}

}  // namespace stackel
