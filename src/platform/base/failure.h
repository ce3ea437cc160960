// The failure type of every layer: an operation that cannot do what it is asked throws a
// Failure with the reason, and the guarding operations above catch it and shut the program
// down.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace stackel {

// A failure of an operation: the guarding operations catch it and shut the program down.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of what the run was asked to do, found only once the run meets it (a capture's
// edit of a call the frame does not have): told as a failure, ended with the usage status, 2.
class UsageFailure : public Failure {
 public:
  using Failure::Failure;
};

// What an exception of the library says as the message of a failure: running out of memory
// is told as such, anything else by its own text.
inline std::string FailureText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "out of memory";
  return error.what();
}

}  // namespace stackel
