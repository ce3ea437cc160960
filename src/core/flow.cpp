// The program's flow: the Load event that starts the chain, the frame loop, the two frame
// clocks with the frames-per-second sample, the frame hold, and the key that ends the demo.
#include <cstdint>

#include "core/form1.h"

namespace stackel {
namespace {

// Milliseconds from `last` to `now` on the 32-bit tick counter, taken modulo 2^32 so that
// the counter's wrap (after 24.8 days of uptime, and again at 49.7) costs nothing.
std::uint32_t TicksSince(std::int64_t now, std::int64_t last) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(last));
}

}  // namespace

void Form1::Form_Load() { InitializeDirectX(); }

void Form1::MainLoop() {
  while (LoopUntilWeDrop) {
    UpdateTimers();
    UpdateScene();
    RenderScene();
  }
}

void Form1::UpdateTimers() {
  // Every reading is a fresh one, the one stored after a test included.
  if (static_cast<Number>(TicksSince(rt_.GetTickCount(), LastTickA)) > VarySpeedA) {
    AdvanceA = true;
    LastTickA = rt_.GetTickCount();
  }
  if (static_cast<Number>(TicksSince(rt_.GetTickCount(), LastTickB.value())) > VarySpeedB.value()) {
    AdvanceB = kSet;
    LastTickB = rt_.GetTickCount();
  }
  FrameCount += 1;
  if (TicksSince(rt_.GetTickCount(), FpsSample(0).value()) > 1000) {
    FpsSample(0) = rt_.GetTickCount();
    FpsSample(1) = FrameCount.value();
    FrameCount = 0;
  }
}

void Form1::HoldFrame() {
  AdvanceA = false;
  LastTickA = rt_.GetTickCount();
  while (!AdvanceA) {
    UpdateTimers();
    RenderScene();
  }
}

void Form1::Form_KeyPress(Int16 KeyAscii) {
  constexpr std::int64_t kSpaceBar = 32;
  if (KeyAscii == kSpaceBar) ExitScreen();
}

}  // namespace stackel
