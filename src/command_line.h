// The command line: reads the arguments into the options of a run, and the usage text.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/run_options.h"

namespace stackel {

// A malformed command line; its message is the one line printed before status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Options ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace stackel
