// The program put together: the runtime over a backend, and Form1, the window the runtime
// hands its events to. main runs it over the backend its options ask for; the tests run it
// over a headless backend of their own.
#pragma once

#include <memory>

#include "core/form1.h"
#include "platform/engine/backend.h"
#include "platform/engine/run_options.h"
#include "platform/engine/runtime.h"

namespace stackel {

class Program {
 public:
  // The program over a backend that outlives it.
  Program(Backend& backend, const Options& options);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Runtime& runtime() { return runtime_; }
  Form1& form() { return form_; }

  // Runs the program from its window's Load event to its end and gives the exit status. A
  // failure that passed through every guard is reported and ends the run with status 1,
  // without the shutdown.
  int Run();

 private:
  Runtime runtime_;
  Form1 form_;
};

// The backend the options ask for: the headless one, or the window backend the build links.
std::unique_ptr<Backend> MakeBackend(const Options& options);

}  // namespace stackel
