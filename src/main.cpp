// stackel: reads the command line, makes the backend it asks for (headless, or the window
// backend the build links: the desktop's, the page's in the web build, or the Windows
// window's in the Windows build), and runs the program (program.h) from its window's Load
// event to its end.
//
// The program's life is one chain of calls, each stage calling the next from inside itself:
//   main                     src/main.cpp                 -> Program::Run
//   Program::Run             src/program.cpp              -> Form_Load
//   Form_Load                src/core/flow.cpp            -> InitializeDirectX
//   InitializeDirectX        src/core/setup.cpp           -> (AssignStartValues) LoadSounds
//   LoadSounds               src/core/setup.cpp           -> SplashScreen
//   SplashScreen             src/render/title_screens.cpp -> LoadSurfaces
//   LoadSurfaces             src/core/setup.cpp           -> MainLoop
//   MainLoop, each frame     src/core/flow.cpp            -> UpdateTimers, UpdateScene, RenderScene
//     UpdateScene            src/scene/update_scene.cpp   (ball_flight.cpp, babe_routines.cpp)
//     RenderScene            src/render/compositor.cpp    -> the runtime's DoEvents, which hands
//                                                            over clicks and keys
//   Form_KeyPress, space     src/core/flow.cpp            -> ExitScreen
//   ExitScreen               src/render/title_screens.cpp -> ReleaseDirectX
//   ReleaseDirectX           src/core/setup.cpp           -> Runtime::End, which unwinds to
//                                                            Program::Run
// A failure caught by a guarding operation also goes on to ReleaseDirectX, and so does a
// flip once the window is asked to close or a headless run's --frames are done
// (Form1::Shutdown).
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/base/output_file.h"
#include "platform/base/system_files.h"
#include "platform/engine/report.h"
#include "platform/engine/trace_replay.h"
#include "program.h"

namespace {

// Prints the help or the version; a stream that cannot take it is a failure (status 1).
int Print(const std::string& text) {
  int error = stackel::WriteAll(stackel::os::kStandardOutput, text.data(), text.size());
  if (error == 0) return 0;
  stackel::ReportFailure(std::string("cannot write to standard output: ") + std::strerror(error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stackel;
  os::PrepareProcess();
  Options options;
  try {
    options = ParseOptions(os::ProgramArguments(argc, argv));
  } catch (const UsageError& error) {
    ReportFailure(error.what());
    return 2;
  } catch (const std::exception& error) {
    ReportFailure(FailureText(error));
    return 1;
  }
  if (options.help) return Print(UsageText());
  if (options.version) return Print("stackel " STACKEL_VERSION "\n");

  try {
    if (!options.replayPath.empty()) {
      // The run played again keeps the display rate and first tick reading of its trace.
      options.replay = TraceReplay::Open(options.replayPath);
      options.refresh = options.replay->refresh();
      options.tickStart = options.replay->tickStart();
    }
    std::unique_ptr<Backend> backend = MakeBackend(options);
    Program program(*backend, options);
    return program.Run();
  } catch (const std::exception& error) {
    // The backend or the runtime could not be made (no display, a trace that cannot be opened).
    ReportFailure(FailureText(error));
    return 1;
  }
}
