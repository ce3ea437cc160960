// Reading one of the program's picture or sound files whole and decoding it, with every
// failure worded the same way and naming the file: "cannot load PATH: reason". Only a plain
// file no larger than the format's bound is read: a directory, a FIFO or a device is refused
// before any read (so nothing blocks or grows without end), and so is a file larger than any
// the program can use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/failure.h"

namespace stackel {

// The bytes of the plain file at path, at most maxBytes of them; throws Failure with the
// reason (not a plain file, too large, a read error), not yet naming the file.
std::vector<std::uint8_t> ReadPlainFile(const std::string& path, std::uint64_t maxBytes);

template <typename Decode>
auto DecodeAssetFile(const std::string& path, std::uint64_t maxBytes, Decode decode) {
  try {
    std::vector<std::uint8_t> bytes = ReadPlainFile(path, maxBytes);
    return decode(std::span<const std::uint8_t>(bytes));
  } catch (const std::exception& failure) {
    throw Failure("cannot load " + path + ": " + FailureText(failure));
  }
}

}  // namespace stackel
