// Form1's life: its creation with every member zero, the start values of the scene state,
// the font object, the window handle, and what a guard does with the failure it catches.
#include "core/form1.h"

#include "platform/engine/report.h"

namespace stackel {
namespace {
// The picture box's window handle: the cooperative levels are given it, nothing else uses it.
constexpr std::int64_t kStackelDepthHwnd = 0x0001'0002;
constexpr char kCaption[] = "Form1";
}  // namespace

Form1::Form1(Runtime& rt) : rt_(rt) { rt_.backend().SetCaption(kCaption); }

void Form1::AssignStartValues() {
  zUp = false;
  zDown = true;
  zRight = false;
  zLeft = true;
  ChangeDirection = true;
  Stackel = 1;
  VarySpeedA = 50;
  VarySpeedB = 50;
  BallSize = 0.7f;
  Fidget = true;
  Cycle = -1;
  Flash(0) = 0;
  Flash(1) = 0;
  Busy = 0;
  BallSpin(0) = 0;
  BallSpin(1) = 0;
  FpsSample(0) = 0;
  VaryBallSpeed = 5;
}

void Form1::AssignSpriteGeometry(char sprite) {
  switch (sprite) {
    case 'a':
      aHigh = 100, aWide = 100, aFrame = 0, aLeft = 0, aTop = 0;  // the ball starts top left
      break;
    case 'b':
      bHigh = 340, bWide = 250, bTop = 140, bLeft = 110, bFrame = 0;  // ends exactly at 480
      break;
    case 'c':
      cHigh = 260, cWide = 160, cTop = 200, cLeft = 0;
      break;
    case 'd':
      dHigh = 314, dWide = 166, dTop = 123, dLeft = 474;  // ends exactly at 640
      break;
    default:
      eHigh = 480, eWide = 640, eTop = 0, eLeft = 0;
  }
}

void Form1::AssignSceneGeometry() {
  for (char sprite : {'a', 'b', 'c', 'd', 'e'}) AssignSpriteGeometry(sprite);
}

StdFont& Form1::Font() {
  if (TextFont.Empty()) TextFont = std::make_shared<StdFont>();
  return *TextFont;
}

std::int64_t Form1::StackelDepthHwnd() const { return kStackelDepthHwnd; }

void Form1::OnFailure(const Failure& failure) {
  rt_.trace().Add("Failure").Str("message", failure.what());
  // The first failure is what the user is told about; a failure during the shutdown that
  // follows it is a consequence.
  if (exitCode_ == 0) ReportFailure(failure.what());
  exitCode_ = 1;
}

}  // namespace stackel
