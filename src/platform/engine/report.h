// The one line a user is told when the program fails: "stackel: MESSAGE" on standard error.
#pragma once

#include <string>
#include <string_view>

namespace stackel {

// The message with its control characters escaped (\n, \r, \t, others \xHH), so that a file
// name holding a line break still gives one line.
std::string OneLine(std::string_view message);

// Writes "stackel: " and the message as one line on standard error. Nothing more can be done
// when that write fails, so it is not checked.
void ReportFailure(std::string_view message);

}  // namespace stackel
