// The project's own frame: Form1::RenderScene on the headless display with the generated
// pictures loaded as the program loads them and the real text renderer, the trace off. Beside
// it the stretched ball against a plain keyed blit of as many pixels, and the HUD's texts alone,
// from the cache and in a first frame.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/keyed_picture.h"
#include "scene_frame.h"
#include "support/program_fixture.h"
#include "support/trace_reader.h"

namespace stackel::bench {
namespace {

// Sets up the scene and replaces its blank surfaces by the generated pictures, loaded and
// keyed as the program's own loading does.
void LoadSceneSurfaces(testing::HeadlessProgram& program) {
  Form1& f = *program.form;
  program.SetUpScene();
  auto load = [&](const std::string& name, Number wide, Number high) {
    return LoadKeyedPicture(f.DDraw, AssetFile(name), static_cast<std::int32_t>(wide),
                            static_cast<std::int32_t>(high));
  };
  for (int i = 0; i <= f.BallSurfaces.UBound(); ++i) {
    f.BallSurfaces(i) = load("ball" + std::to_string(i) + ".bmp", f.aWide, f.aHigh);
  }
  for (int i = 0; i <= f.BabeSurfaces.UBound(); ++i) {
    f.BabeSurfaces(i) = load("babe" + std::to_string(i) + ".bmp", f.bWide, f.bHigh);
  }
  f.SignSurface = load("sign.bmp", f.cWide, f.cHigh.value());
  f.RocksSurface = load("rocks.bmp", f.dWide, f.dHigh.value());
  f.BackdropSurface = load("background.bmp", f.eWide, f.eHigh.value());
  PlaceBall(f);
}

// Puts the layer indicator in its shown phase, so that the frame draws all four texts.
void ShowIndicator(Form1& f) {
  f.Flash(0) = kSet;
  f.Flash(1) = kClear;
  f.FlashCount(0) = 0;
}

// With a view on, the headless backend draws it over each flip, as the desktop's does. The
// presentation keeps its history of the flips, with the state the program describes, unless
// `history` is false: the frame as it cost before the history, measured in the same run.
void StackelFrame(benchmark::State& state, Pictures which, const char* view = "", bool history = true) {
  Options options;
  options.view = view;
  testing::HeadlessProgram program(options);
  LoadSceneSurfaces(program);
  Form1& f = *program.form;
  program.backend->KeepHistory(history);
  if (history) program.runtime->NoteState(f.DescribeState());
  if (which == Pictures::Scattered) {
    const SceneFrame& frame = Frame(Pictures::Scattered);
    f.BackdropSurface->Lock().pixels() = frame.backdrop;
    f.RocksSurface->Lock().pixels() = frame.rocks;
    f.SignSurface->Lock().pixels() = frame.sign;
    f.BabeSurfaces(f.bFrame)->Lock().pixels() = frame.babe;
    f.BallSurfaces(f.aFrame)->Lock().pixels() = frame.ball;
  }
  try {
    for (auto _ : state) {
      ShowIndicator(f);
      f.RenderScene();
    }
  } catch (const ProgramEnd&) {
    state.SkipWithError("the frame failed and the program ended");
  }
}
BENCHMARK_CAPTURE(StackelFrame, real, Pictures::Real)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StackelFrame, real_no_history, Pictures::Real, "", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StackelFrame, scattered, Pictures::Scattered)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StackelFrame, real_xray, Pictures::Real, "xray")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StackelFrame, real_exploded, Pictures::Real, "exploded")->Unit(benchmark::kMicrosecond);

// The real ball's 100 x 100 picture shrunk onto 80 x 80, or 80 x 80 of it copied unstretched,
// both with its opaque runs.
void BallBlit(benchmark::State& state, bool stretched) {
  const Image& ball = Frame(Pictures::Real).ball;
  const FrameBlit& placed = Frame(Pictures::Real).ballBlit;
  Image back(render::kScreenWidth, render::kScreenHeight);
  const PixelRect& destination = placed.destination;
  const PixelRect source =
      stretched ? placed.source
                : PixelRect{0, 0, destination.right - destination.left, destination.bottom - destination.top};
  const OpaqueRuns runs(ball, kKey);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Blit(back, destination, ball, source, runs));
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BallBlit, stretched, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BallBlit, plain, false)->Unit(benchmark::kMicrosecond);

// Each blit of the frame alone through the blitter with its opaque runs, as the program's
// surfaces blit, and the same rows copied with memcpy, so that a frame over its floor shows
// which blit costs the difference.
void FrameBlitAlone(benchmark::State& state, std::size_t index, bool copyOnly) {
  const FrameBlit& blit = Frame(Pictures::Real).blits.at(index);
  Image back(render::kScreenWidth, render::kScreenHeight);
  const PixelRect& d = blit.destination;
  const std::size_t rowBytes = static_cast<std::size_t>(d.right - d.left) * sizeof(Pixel);
  const OpaqueRuns runs(*blit.picture, kKey);
  for (auto _ : state) {
    if (copyOnly) {
      for (int y = 0; y < d.bottom - d.top; ++y) {
        std::memcpy(back.Row(d.top + y) + d.left, blit.picture->Row(blit.source.top + y) + blit.source.left,
                    rowBytes);
      }
    } else {
      Blit(back, d, *blit.picture, blit.source, runs);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(FrameBlitAlone, 0_backdrop, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 0_backdrop_memcpy, 0, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 1_rocks, 1, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 1_rocks_memcpy, 1, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 2_sign, 2, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 2_sign_memcpy, 2, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 3_ball, 3, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 3_ball_memcpy, 3, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 4_babe, 4, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameBlitAlone, 4_babe_memcpy, 4, true)->Unit(benchmark::kMicrosecond);

// One text of the HUD as the frame draws it.
struct HudDraw {
  FontSpec font;
  Pixel color = 0;
  int x = 0, y = 0;
  std::string text;
};

// Records one frame with the trace on and keeps its texts with the font and colour each was
// drawn in, so the benchmark draws exactly what the compositor draws.
std::vector<HudDraw> RecordHudTexts() {
  const std::string tracePath =
      (std::filesystem::temp_directory_path() / ("stackel-bench-" + std::to_string(::getpid()) + ".trace"))
          .string();
  std::vector<HudDraw> draws;
  {
    Options options;
    options.tracePath = tracePath;
    testing::HeadlessProgram program(options);
    program.SetUpScene();
    PlaceBall(*program.form);
    ShowIndicator(*program.form);
    program.form->RenderScene();
  }
  FontSpec font;
  Pixel color = 0;
  for (const testing::TraceRecord& record : testing::ReadTrace(tracePath)) {
    const std::string op = record.op();
    if (op == "SetFont") {
      font = FontSpec{record.Str("Name"), record.Num("Size"), record.Bool("Bold"), record.Bool("Italic"),
                      record.Bool("Underline")};
    } else if (op == "SetForeColor") {
      color = PixelFromColor(record.Int("color"));
    } else if (op == "DrawText") {
      draws.push_back(HudDraw{font, color, static_cast<int>(record.Int("x")),
                              static_cast<int>(record.Int("y")), record.Str("text")});
    }
  }
  std::filesystem::remove(tracePath);
  return draws;
}

void HudText(benchmark::State& state) {
  const std::vector<HudDraw> draws = RecordHudTexts();
  TextRenderer renderer;
  Image back(render::kScreenWidth, render::kScreenHeight);
  for (auto _ : state) {
    for (const HudDraw& draw : draws) renderer.Draw(back, draw.x, draw.y, draw.text, draw.font, draw.color);
    benchmark::ClobberMemory();
  }
  state.counters["texts"] = static_cast<double>(draws.size());
}
BENCHMARK(HudText)->Unit(benchmark::kMicrosecond);

// The HUD's first frame: a fresh renderer finds the faces and renders every text, which the
// cache then spares each later frame (HudText).
void HudTextFirstFrame(benchmark::State& state) {
  const std::vector<HudDraw> draws = RecordHudTexts();
  Image back(render::kScreenWidth, render::kScreenHeight);
  for (auto _ : state) {
    state.PauseTiming();
    auto renderer = std::make_unique<TextRenderer>();
    state.ResumeTiming();
    for (const HudDraw& draw : draws) renderer->Draw(back, draw.x, draw.y, draw.text, draw.font, draw.color);
    benchmark::ClobberMemory();
    state.PauseTiming();
    renderer.reset();
    state.ResumeTiming();
  }
  state.counters["texts"] = static_cast<double>(draws.size());
}
BENCHMARK(HudTextFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackel::bench
