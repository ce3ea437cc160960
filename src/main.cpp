// stackel: reads the command line, picks the backend (desktop or headless; in the web build,
// the page or headless), and runs the program from its window's Load event to its end.
// Ending the program unwinds to here.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "core/form1.h"
#include "platform/backends/headless/headless_backend.h"
#ifdef __EMSCRIPTEN__
#include "platform/backends/web/web_backend.h"
#else
#include "platform/backends/desktop/desktop_backend.h"
#endif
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
#ifdef __EMSCRIPTEN__
    auto makeWindowBackend = MakeWebBackend;
#else
    auto makeWindowBackend = MakeDesktopBackend;
#endif
    std::unique_ptr<Backend> backend =
        options.headless ? std::make_unique<HeadlessBackend>(options) : makeWindowBackend(options);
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
