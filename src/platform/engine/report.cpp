// Reporting a failure on standard error, one line whatever bytes the message holds.
#include "platform/engine/report.h"

#include <cstdio>

#include "platform/base/output_file.h"
#include "platform/base/system_files.h"

namespace stackel {

// Escapes a message byte by byte and hands the finished line to one write. ReportFailure adds the
// closing line break after OneLine has run, as it would be escaped otherwise.
std::string OneLine(std::string_view message) {
  constexpr unsigned char kDelete = 0x7F;
  std::string line;
  line.reserve(message.size());
  for (char c : message) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters.
    auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (u < 0x20 || u == kDelete) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      line += escaped;
    } else {
      line += c;
    }
  }
  return line;
}

void ReportFailure(std::string_view message) {
  std::string line = "stackel: " + OneLine(message) + "\n";
  (void)WriteAll(os::kStandardError, line.data(), line.size());
}

}  // namespace stackel
