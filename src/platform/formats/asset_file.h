// Reading one of the program's picture or sound files whole and decoding it, with every
// failure worded the same way and naming the file: "cannot load PATH: reason".
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/checked_values.h"

namespace stackel {

template <typename Decode>
auto DecodeAssetFile(const std::string& path, Decode decode) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Failure("cannot load " + path + ": cannot open the file");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw Failure("cannot load " + path + ": cannot read the file");
  try {
    return decode(std::span<const std::uint8_t>(bytes));
  } catch (const Failure& failure) {
    throw Failure("cannot load " + path + ": " + failure.what());
  }
}

}  // namespace stackel
