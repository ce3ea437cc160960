// Form1: the program's one window object. It holds all of the program's state, the scene's
// members and the persistent values of UpdateTimers and UpdateScene, and every operation
// works on that state directly. The operations are defined in the files of their subsystem:
// core/ (start-up, frame loop and clocks, display and sound set-up and release),
// scene/ (ball flight, excursion, catch and fidget), render/ (compositor, HUD, title screens).
#pragma once

#include <memory>
#include <string>

#include "facts/scene_layout.h"
#include "platform/engine/checked_values.h"
#include "platform/engine/directx.h"
#include "platform/engine/handles_and_arrays.h"
#include "platform/engine/program_state.h"
#include "platform/engine/runtime.h"

namespace stackel {

class Form1 : public WindowEvents {
 public:
  explicit Form1(Runtime& rt);

  // --- Public members, in their declared order ---
  // Sprites: a ball, b babe, c sign, d rocks, e backdrop (or the title screens' picture).
  Number aTop = 0, aLeft = 0, aWide = 0, aHigh = 0;
  Int16 aFrame;
  Number bTop = 0, bLeft = 0, bWide = 0, bHigh = 0;
  Int16 bFrame;
  Number cTop = 0, cLeft = 0, cWide = 0;
  Int16 cHigh;
  Number dTop = 0, dLeft = 0, dWide = 0;
  Int16 dHigh;
  Number eTop = 0, eLeft = 0, eWide = 0;
  Int16 eHigh;
  // The depth of the ball: 0 in front of all, 1 behind the babe, 2 the sign, 3 the rocks.
  Int16 Stackel;
  float BallSize = 0;
  Int16 VaryBallSpeed;
  bool zUp = false, zDown = false, zRight = false, zLeft = false;
  bool ChangeDirection = false;
  bool LoopUntilWeDrop = false;
  bool Fidget = false;
  Int16 Cycle;
  Number VarySpeedA = 0;
  Int16 VarySpeedB;
  bool AdvanceA = false;
  Flag16 AdvanceB;

  // --- Private members, in their declared order (public here so tests can read them) ---
  Handle<DirectX7> Dx;
  Handle<DirectDraw7> DDraw;
  Handle<DirectDrawSurface7> Primary;
  DDSURFACEDESC2 PrimaryDesc;
  Handle<DirectDrawSurface7> BackBuffer;
  Array<Handle<DirectDrawSurface7>> BallSurfaces;
  Array<Handle<DirectDrawSurface7>> BabeSurfaces;
  Handle<DirectDrawSurface7> SignSurface;
  Handle<DirectDrawSurface7> RocksSurface;
  Handle<DirectDrawSurface7> BackdropSurface;
  Int16 LoopIndex;
  FixedArray<Flag16, 2> Flash;
  FixedArray<Byte, 2> FlashCount;
  Flag16 Busy;
  FixedArray<Flag16, 2> BallSpin;
  Number LastTickA = 0;
  Int32 LastTickB;
  FixedArray<Int32, 2> FpsSample;
  Handle<StdFont> TextFont;  // the one font object, made on its first use
  Handle<DirectSound> DSound;
  Array<Handle<DirectSoundBuffer>> Sounds;
  DSBUFFERDESC SoundDesc;
  WAVEFORMATEX WaveFormat;

  // --- Persistent values of UpdateTimers and UpdateScene ---
  Int16 FrameCount;                                      // of UpdateTimers
  Number BallStep = 0, RightBound = 0, BottomBound = 0;  // of UpdateScene
  Byte ExcursionCount;
  Flag16 Receding;

  // --- Operations ---
  void Form_Load();          // the Load event: the whole run happens inside it
  void InitializeDirectX();  // guards
  void SplashScreen();       // guards
  void LoadSounds();
  void LoadSurfaces();  // guards
  void MainLoop();
  void UpdateTimers();
  void HoldFrame();
  void UpdateScene();
  void RenderScene();  // guards
  void LowerStackel();
  void Form_KeyPress(Int16 KeyAscii);
  void ExitScreen();      // guards
  void ReleaseDirectX();  // ends the program

  // The start values of the scene state (the last step of InitializeDirectX before the sounds)
  // and the scene's sprite geometry: one group's, the first step of that group in
  // LoadSurfaces, or all five at once.
  enum class SpriteGroup { kBall, kBabe, kSign, kRocks, kBackdrop };
  void AssignStartValues();
  void AssignSpriteGeometry(SpriteGroup group);
  // Gives a sprite's members its place on the screen and its size.
  template <typename High>
  static void PlaceSprite(const PixelRect& place, Number& top, Number& left, Number& wide, High& high) {
    top = place.top;
    left = place.left;
    wide = place.Width();
    high = place.Height();
  }
  void AssignSceneGeometry();
  // The scene's state as the learner's state view shows it (state_description.cpp).
  StateDescription DescribeState() const;

  // The font object, created on its first use.
  StdFont& Font();
  // The window handle of the picture box Stackel_Depth, read afresh for each use.
  std::int64_t StackelDepthHwnd() const;

  // WindowEvents: what the platform hands the window.
  void KeyPress(Int16 code) override { Form_KeyPress(code); }
  bool IsClickTarget(int x, int y) override;
  void Click(int x, int y) override;
  void Shutdown() override { ReleaseDirectX(); }

  Runtime& runtime() { return rt_; }

 private:
  // The parts of UpdateScene, in the order of a pass.
  void SpinStep();
  void SceneClockStep();
  void MoveStep();
  void BounceTests();
  void DirectionChange();
  // The scene-clock step's pieces.
  void FidgetTick();
  void ApproachStep();
  void RecedingStep();
  bool CatchTest() const;
  void CatchSequence();
  void SelectPose();
  // The compositor's pieces.
  void DrawHud();
  void BlinkLayerIndicator();
  void DrawTitleFrame(bool exiting);
  void PrepareTitlePicture();

  // Runs body under the operation's error handler: a failure that reaches it (and was not
  // caught by a guard nested deeper) starts the shutdown. A failure inside that shutdown
  // passes on to the next enclosing guard. Running out of memory, or an error of a library,
  // is a failure like any other.
  template <typename Body>
  void Guarded(Body body) {
    try {
      body();
    } catch (const Failure& failure) {
      OnFailure(failure);
      ReleaseDirectX();
    } catch (const std::exception& error) {
      OnFailure(Failure(FailureText(error)));
      ReleaseDirectX();
    }
  }
  void OnFailure(const Failure& failure);

  // Lets go of the scene's bitmaps: the two arrays cut to one empty element, the sign, the
  // rocks and the backdrop emptied. The goodbye screen and the shutdown both start so.
  void ReleaseSceneSurfaces();

  // The path of an asset: the program's directory, the "\name" piece, the index in plain
  // decimal (none when negative) and the ending.
  std::string AssetPath(const std::string& piece, std::int64_t index, const std::string& ending) const;

  Runtime& rt_;
  int exitCode_ = 0;  // 1 once a guard has caught a failure, 2 for a UsageFailure
};

}  // namespace stackel
