// Form1's life: its creation with every member zero, the start values of the scene state,
// the font object, the window handle, and what a guard does with the failure it catches.
#include "core/form1.h"

#include "platform/engine/report.h"

#include "facts/scene_layout.h"

namespace stackel {
namespace {
// The picture box's window handle: the cooperative levels are given it, nothing else uses it.
constexpr std::int64_t kStackelDepthHwnd = 0x0001'0002;

// The window's caption, as the form was named.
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

void Form1::AssignSpriteGeometry(SpriteGroup group) {
  switch (group) {
    case SpriteGroup::kBall:
      PlaceSprite(kBallPlace, aTop, aLeft, aWide, aHigh);  // the ball starts top left
      aFrame = 0;
      break;
    case SpriteGroup::kBabe:
      PlaceSprite(kBabePlace, bTop, bLeft, bWide, bHigh);
      bFrame = 0;
      break;
    case SpriteGroup::kSign:
      PlaceSprite(kSignPlace, cTop, cLeft, cWide, cHigh);
      break;
    case SpriteGroup::kRocks:
      PlaceSprite(kRocksPlace, dTop, dLeft, dWide, dHigh);
      break;
    case SpriteGroup::kBackdrop:
      PlaceSprite(kBackdropPlace, eTop, eLeft, eWide, eHigh);
      break;
  }
}

void Form1::AssignSceneGeometry() {
  for (SpriteGroup group : {SpriteGroup::kBall, SpriteGroup::kBabe, SpriteGroup::kSign, SpriteGroup::kRocks,
                            SpriteGroup::kBackdrop}) {
    AssignSpriteGeometry(group);
  }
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
  if (exitCode_ != 0) return;
  ReportFailure(failure.what());
  // A run asked for what its frames cannot give ends as a wrong command line does.
  exitCode_ = dynamic_cast<const UsageFailure*>(&failure) != nullptr ? 2 : 1;
}

}  // namespace stackel
