// A headless program for tests: options, the headless backend and the program over it (the
// runtime and Form1, put together as main puts them), with helpers to set the scene up by
// hand (so the scene's operations can be called one by one) or to run the whole program.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/form1.h"
#include "facts/scene_layout.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/engine/run_options.h"
#include "platform/engine/runtime.h"
#include "program.h"

namespace stackel::testing {

// A sprite's rectangle on the screen and the whole of its picture, as the trace writes them.
inline std::array<std::int64_t, 4> PlacedRect(const PixelRect& place) {
  return {place.left, place.top, place.right, place.bottom};
}
inline std::array<std::int64_t, 4> WholeRect(const PixelRect& place) {
  return {0, 0, place.Width(), place.Height()};
}

// The primary surface with its one back buffer, made as InitializeDirectX makes them.
inline void CreateFlippingChain(DirectDraw7& ddraw, Handle<DirectDrawSurface7>& primary,
                                Handle<DirectDrawSurface7>& backBuffer) {
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  desc.dwBackBufferCount = 1;
  primary = ddraw.CreateSurface(desc);
  DDSCAPS2 caps;
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  backBuffer = primary->GetAttachedSurface(caps);
}

struct HeadlessProgram {
  Options options;
  std::unique_ptr<HeadlessBackend> backend;
  std::unique_ptr<Program> program;
  Runtime* runtime = nullptr;  // the program's
  Form1* form = nullptr;       // the program's

  explicit HeadlessProgram(Options opts = {}) : options(std::move(opts)) {
    options.headless = true;
    backend = std::make_unique<HeadlessBackend>(options);
    program = std::make_unique<Program>(*backend, options);
    runtime = &program->runtime();
    form = &program->form();
  }

  // Sets up what InitializeDirectX, LoadSounds and LoadSurfaces leave behind, without running
  // the title screen or the loop: the display objects, seven silent sound buffers, blank
  // surfaces of the scene's sizes (plain grey, no key colour) and every start value.
  void SetUpScene() {
    Form1& f = *form;
    f.Dx = std::make_shared<DirectX7>(*runtime);
    f.DDraw = f.Dx->DirectDrawCreate("");
    f.DSound = f.Dx->DirectSoundCreate("");
    f.DDraw->SetDisplayMode(kScreenPlace.Width(), kScreenPlace.Height(), 24, 0, DDSDM_DEFAULT);
    CreateFlippingChain(*f.DDraw, f.Primary, f.BackBuffer);
    f.AssignStartValues();
    f.Sounds.ReDim(6);
    for (int i = 0; i <= 6; ++i) {
      PcmSound silence;
      silence.sampleRate = 22050;
      silence.channels = 1;
      silence.samples.assign(2205, 0);
      int voice = runtime->mixer().Add(silence);
      f.Sounds(i) =
          std::make_shared<DirectSoundBuffer>(*runtime, "sound" + std::to_string(i) + ".wav", voice);
    }
    f.AssignSceneGeometry();
    f.BallSurfaces.ReDim(kLastBallFrame);
    for (int i = 0; i <= kLastBallFrame; ++i)
      f.BallSurfaces(i) = Blank("ball" + std::to_string(i) + ".bmp", kBallPlace);
    f.BabeSurfaces.ReDim(kLastBabePose);
    for (int i = 0; i <= kLastBabePose; ++i)
      f.BabeSurfaces(i) = Blank("babe" + std::to_string(i) + ".bmp", kBabePlace);
    f.SignSurface = Blank("sign.bmp", kSignPlace);
    f.RocksSurface = Blank("rocks.bmp", kRocksPlace);
    f.BackdropSurface = Blank("background.bmp", kBackdropPlace);
    f.LoopUntilWeDrop = true;
  }

  std::shared_ptr<DirectDrawSurface7> Blank(const std::string& name, int w, int h) {
    return DirectDrawSurface7::Make(*runtime, name, Image(w, h, 0x808080));
  }
  std::shared_ptr<DirectDrawSurface7> Blank(const std::string& name, const PixelRect& size) {
    return Blank(name, size.Width(), size.Height());
  }

  // Runs the program from its Load event to its end, as main does; gives the exit status.
  int Run() { return program->Run(); }
};

}  // namespace stackel::testing
