// How a run is set up (desktop or headless, scripted input, outputs): what the backends and
// the run time read. The command line that fills it in is src/command_line.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stackel {

// One edit. Calls are named by their number in the frame as recorded, from 1 (as calls.json
// numbers them), whatever edits came before; `to` is a place in the order drawn, from 1.
struct FrameEdit {
  enum class Kind { Off, NoKey, Move };
  Kind kind = Kind::Off;
  std::size_t call = 1;
  std::size_t to = 1;  // Move only
};

struct ScriptedKey {
  int afterFlip = 0;
  int code = 0;
};
struct ScriptedClick {
  int afterFlip = 0;
  int x = 0, y = 0;
};
struct ScheduledScreenshot {
  int flip = 0;
  std::string path;
};
// The pictures of flips from to to, both included, as one animation.
struct ScheduledRecording {
  int from = 0, to = 0;
  std::string path;
};

// The frame of one flip, call by call, into a folder.
struct ScheduledCapture {
  int flip = 0;
  std::string dir;
};
// An edit of the captured frame (its pictures and edited.png), and a pixel whose history the
// capture writes (pixel-X-Y.json).
struct ScheduledEdit {
  int flip = 0;
  FrameEdit edit;
};
struct ScheduledPixel {
  int flip = 0;
  int x = 0, y = 0;
};

class TraceReplay;

struct Options {
  bool window = false;
  bool headless = false;
  std::optional<long long> frames;  // end after this flip (headless)
  std::string tracePath;
  std::optional<std::uint32_t> seed;
  int refresh = 60;
  std::int32_t tickStart = 1000;
  std::vector<ScriptedKey> keys;
  std::vector<ScriptedClick> clicks;
  std::vector<ScheduledScreenshot> screenshots;
  std::optional<ScheduledRecording> recording;
  std::optional<ScheduledCapture> capture;
  std::vector<ScheduledEdit> edits;  // applied in order
  std::vector<ScheduledPixel> pixels;
  std::string audioOut;
  bool help = false;
  bool version = false;
  // Where the pictures and sounds are read from; empty means the program's own directory.
  std::string assetDir;
  // --replay: the recorded run the program plays again, read by main before the run is made.
  std::string replayPath;
  std::shared_ptr<TraceReplay> replay;
  // The learner's view shown from the start: "xray", "exploded" or empty for none.
  std::string view;
};

}  // namespace stackel
