// A fresh, empty folder, named after the test that makes it, the process and a count (a test
// may make several, and a test suite's set-up has no test), removed when the object goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace stackel::testing {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "stackel";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    static std::atomic<int> made{0};
    path = std::filesystem::temp_directory_path() /
           ("stackel-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path / name).string(); }
};

}  // namespace stackel::testing
