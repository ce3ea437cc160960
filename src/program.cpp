// The program put together and run, for main and the tests alike.
#include "program.h"

#include <exception>

#include "platform/backends/headless/headless_backend.h"
#include "platform/engine/report.h"
#include "platform/engine/trace_replay.h"
#include "platform/engine/window_backend.h"

namespace stackel {

Program::Program(Backend& backend, const Options& options) : runtime_(backend, options), form_(runtime_) {
  runtime_.SetWindow(&form_);
}

int Program::Run() {
  // Ending the program (Runtime::End) unwinds to here with its status.
  try {
    try {
      form_.Form_Load();
      runtime_.End(0);
    } catch (const std::exception& error) {
      ReportFailure(FailureText(error));
      runtime_.End(1);
    }
  } catch (const ProgramEnd& end) {
    return end.code;
  } catch (const ReplayLeft& left) {
    return runtime_.Abandon(left.message);
  }
}

std::unique_ptr<Backend> MakeBackend(const Options& options) {
  if (options.headless) return std::make_unique<HeadlessBackend>(options);
  return MakeWindowBackend(options);
}

}  // namespace stackel
