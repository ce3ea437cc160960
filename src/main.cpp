// stackel: reads the command line, picks the backend (desktop or headless), and runs the
// program from its window's Load event to its end. Ending the program unwinds to here.
//
// The program's life is one chain of calls, each stage calling the next from inside itself:
//   main                     src/main.cpp                 -> Form_Load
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
//   ReleaseDirectX           src/core/setup.cpp           -> Runtime::End, which unwinds to main
// A failure caught by a guarding operation also goes on to ReleaseDirectX, and so does a
// flip once the window is asked to close or a headless run's --frames are done
// (Form1::Shutdown).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "core/form1.h"
#include "platform/backends/desktop/desktop_backend.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/engine/runtime.h"

int main(int argc, char** argv) {
  using namespace stackel;
  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::cerr << "stackel: " << error.what() << std::endl;
    return 2;
  }
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "stackel 1.0.0" << std::endl;
    return 0;
  }

  try {
    std::unique_ptr<Backend> backend =
        options.headless ? std::make_unique<HeadlessBackend>(options) : MakeDesktopBackend(options);
    Runtime runtime(*backend, options);
    Form1 form(runtime);
    runtime.SetWindow(&form);
    try {
      form.Form_Load();
      runtime.End(0);
    } catch (const Failure& failure) {
      // A failure that passed through every guard: the program ends without the shutdown.
      std::cerr << "stackel: " << failure.what() << std::endl;
      runtime.End(1);
    }
  } catch (const ProgramEnd& end) {
    return end.code;
  } catch (const Failure& failure) {
    std::cerr << "stackel: " << failure.what() << std::endl;
    return 1;
  }
  return 0;
}
