// The command line: reads the arguments into the options of a run, and the usage text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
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

// What a host that passes the command line on (the web build's node runner) needs of each
// option: its names, the form of its value (empty for a switch) and whether the value names
// a file or folder of the host's that the run writes or reads (after the value's first colon
// when the form has one).
struct OptionForm {
  std::string_view name;
  std::string_view alias;
  std::string_view argument;
  bool hostFile;
};
std::vector<OptionForm> OptionForms();

}  // namespace stackel
