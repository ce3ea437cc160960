// Taking the display and the sound device, loading the sounds and the scene's pictures, and
// the shutdown that gives everything back and ends the program.
#include <string>

#include "core/form1.h"
#include "core/keyed_picture.h"
#include "facts/scene_layout.h"

namespace stackel {

std::string Form1::AssetPath(const std::string& piece, std::int64_t index, const std::string& ending) const {
  std::string name = piece;
  if (index >= 0) name += std::to_string(index);
  return rt_.AppPath() + ToNativePathPiece(name + ending);
}

void Form1::InitializeDirectX() {
  Guarded([&] {
    // The root object comes into being with its first use.
    Dx = std::make_shared<DirectX7>(rt_);
    DDraw = Dx->DirectDrawCreate("");
    DSound = Dx->DirectSoundCreate("");
    DDraw->SetCooperativeLevel(StackelDepthHwnd(), DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE);
    DSound->SetCooperativeLevel(StackelDepthHwnd(), DSSCL_NORMAL);
    DDraw->SetDisplayMode(kScreenPlace.Width(), kScreenPlace.Height(), 24, 0, DDSDM_DEFAULT);

    PrimaryDesc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    PrimaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    PrimaryDesc.dwBackBufferCount = 1;
    Primary = DDraw->CreateSurface(PrimaryDesc);
    DDSCAPS2 backBufferCaps;
    backBufferCaps.dwCaps = DDSCAPS_BACKBUFFER;
    BackBuffer = Primary->GetAttachedSurface(backBufferCaps);

    SoundDesc.lFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC;
    WaveFormat.nFormatTag = WAVE_FORMAT_PCM;
    WaveFormat.nChannels = 2;
    WaveFormat.lSamplesPerSec = 22050;
    WaveFormat.nBitsPerSample = 8;
    WaveFormat.nBlockAlign = ToKind<Int16>(static_cast<double>(WaveFormat.nBitsPerSample.value()) / 8 *
                                           static_cast<double>(WaveFormat.nChannels.value()));
    WaveFormat.lAvgBytesPerSec = WaveFormat.lSamplesPerSec * Int32(WaveFormat.nBlockAlign.value());

    // For the learner's views alone, changing nothing here: where an inset may go over the scene.
    rt_.NoteInsetPlaces({kInsetOnTheSand, kInsetOnTheSea});
    rt_.NoteState(DescribeState());

    AssignStartValues();
    LoadSounds();
  });
}

void Form1::LoadSounds() {
  Sounds.ReDim(6);
  for (LoopIndex = 0; LoopIndex <= Sounds.UBound(); LoopIndex += 1) {
    Sounds(LoopIndex) = DSound->CreateSoundBufferFromFile(AssetPath("\\sound", LoopIndex.value(), ".wav"),
                                                          SoundDesc, WaveFormat);
  }
  // Buffer 6 keeps its full volume: it plays 5 dB louder than the rest.
  for (LoopIndex = 0; LoopIndex <= 5; LoopIndex += 1) Sounds(LoopIndex)->SetVolume(-500);
  SplashScreen();
}

void Form1::LoadSurfaces() {
  Guarded([&] {
    BallSurfaces.ReDim(kLastBallFrame);
    BabeSurfaces.ReDim(kLastBabePose);
    // Each group's geometry is set just before its files load.
    auto load = [&](const std::string& path, std::int64_t wide, Int16 high) {
      return LoadKeyedPicture(DDraw, path, static_cast<std::int32_t>(Int32(wide).value()),
                              static_cast<std::int32_t>(high.value()));
    };
    AssignSpriteGeometry(SpriteGroup::kBall);
    for (LoopIndex = 0; LoopIndex <= BallSurfaces.UBound(); LoopIndex += 1) {
      BallSurfaces(LoopIndex) = load(AssetPath("\\ball", LoopIndex.value(), ".bmp"), aWide, Int16(aHigh));
      // For the learner's views alone: the ball is the moving sprite they single out.
      BallSurfaces(LoopIndex)->MarkMovingSprite();
    }
    AssignSpriteGeometry(SpriteGroup::kBabe);
    for (LoopIndex = 0; LoopIndex <= BabeSurfaces.UBound(); LoopIndex += 1) {
      BabeSurfaces(LoopIndex) = load(AssetPath("\\babe", LoopIndex.value(), ".bmp"), bWide, Int16(bHigh));
    }
    AssignSpriteGeometry(SpriteGroup::kSign);
    SignSurface = load(AssetPath("\\sign", -1, ".bmp"), cWide, cHigh);
    AssignSpriteGeometry(SpriteGroup::kRocks);
    RocksSurface = load(AssetPath("\\rocks", -1, ".bmp"), dWide, dHigh);
    AssignSpriteGeometry(SpriteGroup::kBackdrop);
    BackdropSurface = load(AssetPath("\\background", -1, ".bmp"), eWide, eHigh);

    LoopUntilWeDrop = true;
    MainLoop();
  });
}

void Form1::ReleaseSceneSurfaces() {
  BallSurfaces.ReDim(0);
  BallSurfaces(0).Clear();
  BabeSurfaces.ReDim(0);
  BabeSurfaces(0).Clear();
  SignSurface.Clear();
  RocksSurface.Clear();
  BackdropSurface.Clear();
}

void Form1::ReleaseDirectX() {
  ReleaseSceneSurfaces();
  Primary.Clear();
  BackBuffer.Clear();
  // Buffer 6 is not released here: it stays until the program ends.
  for (LoopIndex = 0; LoopIndex <= 5; LoopIndex += 1) {
    if (LoopIndex.value() < Sounds.Size()) Sounds(LoopIndex).Clear();
  }
  LoopUntilWeDrop = false;
  // A failure early in the set-up can leave the display or sound object unmade; the
  // shutdown then gives back only what was taken.
  if (!DDraw.Empty()) {
    DDraw->RestoreDisplayMode();
    DDraw->SetCooperativeLevel(StackelDepthHwnd(), DDSCL_NORMAL);
  }
  if (!DSound.Empty()) DSound->SetCooperativeLevel(StackelDepthHwnd(), DSSCL_NORMAL);
  rt_.End(exitCode_);
}

}  // namespace stackel
