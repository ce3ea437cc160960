// A headless program for tests: options, the headless backend, the runtime and Form1, with
// helpers to set the scene up by hand (so the scene's operations can be called one by one)
// or to run the whole program as main does.
#pragma once

#include <memory>
#include <string>

#include "core/form1.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/engine/run_options.h"
#include "platform/engine/runtime.h"

namespace stackel::testing {

struct HeadlessProgram {
  Options options;
  std::unique_ptr<HeadlessBackend> backend;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<Form1> form;

  explicit HeadlessProgram(Options opts = {}) : options(std::move(opts)) {
    options.headless = true;
    backend = std::make_unique<HeadlessBackend>(options);
    runtime = std::make_unique<Runtime>(*backend, options);
    form = std::make_unique<Form1>(*runtime);
    runtime->SetWindow(form.get());
  }

  // Sets up what InitializeDirectX, LoadSounds and LoadSurfaces leave behind, without running
  // the title screen or the loop: the display objects, seven silent sound buffers, blank
  // surfaces of the scene's sizes (plain grey, no key colour) and every start value.
  void SetUpScene() {
    Form1& f = *form;
    f.Dx = std::make_shared<DirectX7>(*runtime);
    f.DDraw = f.Dx->DirectDrawCreate("");
    f.DSound = f.Dx->DirectSoundCreate("");
    f.DDraw->SetDisplayMode(640, 480, 24, 0, DDSDM_DEFAULT);
    DDSURFACEDESC2 primary;
    primary.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    primary.dwBackBufferCount = 1;
    f.Primary = f.DDraw->CreateSurface(primary);
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    f.BackBuffer = f.Primary->GetAttachedSurface(caps);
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
    f.BallSurfaces.ReDim(14);
    for (int i = 0; i <= 14; ++i) f.BallSurfaces(i) = Blank("ball" + std::to_string(i) + ".bmp", 100, 100);
    f.BabeSurfaces.ReDim(21);
    for (int i = 0; i <= 21; ++i) f.BabeSurfaces(i) = Blank("babe" + std::to_string(i) + ".bmp", 250, 340);
    f.SignSurface = Blank("sign.bmp", 160, 260);
    f.RocksSurface = Blank("rocks.bmp", 166, 314);
    f.BackdropSurface = Blank("background.bmp", 640, 480);
    f.LoopUntilWeDrop = true;
  }

  std::shared_ptr<DirectDrawSurface7> Blank(const std::string& name, int w, int h) {
    return std::make_shared<DirectDrawSurface7>(*runtime, name, Image(w, h, 0x808080));
  }

  // Runs the program from its Load event to its end, as main does; gives the exit status.
  int Run() {
    try {
      form->Form_Load();
    } catch (const ProgramEnd& end) {
      return end.code;
    }
    return -1;
  }
};

}  // namespace stackel::testing
