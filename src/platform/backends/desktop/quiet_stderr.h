// Silences file descriptor 2 for a scope. The display and audio libraries under SDL print
// their own complaints straight to it while they probe for a server or a device; a run that
// finds none should say so in one line of ours, not in twenty of theirs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace stackel {

class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace stackel
