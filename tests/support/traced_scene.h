// A scene set up by hand (HeadlessProgram::SetUpScene) with its trace written to a file of
// its own, so that the scene's operations can be called one by one and what they did read
// back from the trace. The file goes with the scene.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/program_fixture.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

namespace stackel::testing {

class TracedScene {
 public:
  // Without a seed the runtime draws one from the clock, as the program does.
  explicit TracedScene(std::optional<std::uint32_t> seed = std::nullopt)
      : path_(folder_.File("trace.jsonl")), program_(WithTrace(path_, seed)) {
    program_.SetUpScene();
  }
  TracedScene(const TracedScene&) = delete;
  TracedScene& operator=(const TracedScene&) = delete;

  Form1& form() { return *program_.form; }
  HeadlessProgram& program() { return program_; }
  // What the last flip put on the screen.
  const Image& shown() { return program_.backend->Shown(); }

  // The ball at rest in the middle of a layer-1 flight area, with no direction change due;
  // its direction flags keep their start values.
  void Settle(Number aLeft = 300, Number aTop = 200) {
    Form1& f = form();
    f.aLeft = aLeft;
    f.aTop = aTop;
    f.BallStep = 0;
    f.RightBound = 570;
    f.BottomBound = 440;
    f.ChangeDirection = false;
  }
  // Settled, and with no direction flag set either: the ball stays where it is put.
  void Park(Number aLeft = 300, Number aTop = 200) {
    Settle(aLeft, aTop);
    Form1& f = form();
    f.zUp = f.zDown = f.zRight = f.zLeft = false;
  }

  // One pass of UpdateScene with the scene clock due.
  void Tick() {
    form().AdvanceB = kSet;
    form().UpdateScene();
  }
  // Renders frames; gives the exit status when the program ended on the way.
  std::optional<int> Render(int frames) {
    try {
      for (int i = 0; i < frames; ++i) form().RenderScene();
    } catch (const ProgramEnd& end) {
      return end.code;
    }
    return std::nullopt;
  }

  // The records written so far. The trace is closed, so call it once the steps are done.
  std::vector<TraceRecord> Records() {
    program_.runtime->trace().Close();
    return ReadTrace(path_);
  }
  // The records of each scene frame, each ending with its DoEvents.
  std::vector<std::vector<TraceRecord>> Frames() { return SplitAfter(Records(), "DoEvents"); }

 private:
  static Options WithTrace(const std::string& path, std::optional<std::uint32_t> seed) {
    Options options;
    options.tracePath = path;
    options.seed = seed;
    return options;
  }

  TempDir folder_;
  std::string path_;
  HeadlessProgram program_;
};

}  // namespace stackel::testing
