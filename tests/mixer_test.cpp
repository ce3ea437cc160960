// The mixer driven directly: gains from volume and pan against the decibel formula, voices
// that end, loop and keep their place, summing and clipping, resampling to the output rate,
// and the lifetime of voice ids.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/failure.h"
#include "platform/sound/mix_clock.h"
#include "platform/sound/mixer.h"

namespace stackel {
namespace {

PcmSound Mono(int rate, std::vector<std::int16_t> samples) { return PcmSound{rate, 1, std::move(samples)}; }

PcmSound Constant(int rate, std::size_t frames, std::int16_t level) {
  return Mono(rate, std::vector<std::int16_t>(frames, level));
}

PcmSound Ramp(std::size_t frames) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i) samples.push_back(static_cast<std::int16_t>(i + 1));
  return Mono(Mixer::kRate, samples);
}

std::vector<std::int16_t> Mix(Mixer& mixer, std::size_t frames) {
  std::vector<std::int16_t> out(2 * frames, -1);
  mixer.Mix(out.data(), frames);
  return out;
}

std::vector<std::int16_t> Left(const std::vector<std::int16_t>& stereo) {
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  return left;
}

double Gain(double hundredths) { return std::pow(10.0, hundredths / 2000.0); }

TEST(Mixer, VolumeAndPanFollowTheDecibelScale) {
  constexpr std::int16_t kLevel = 20000;
  struct Case {
    std::int32_t volume, pan;
    double left, right;
  };
  const Case cases[] = {
      {0, 0, 1, 1},
      {-500, 0, Gain(-500), Gain(-500)},
      {-2500, 0, Gain(-2500), Gain(-2500)},
      {0, -2500, 1, Gain(-2500)},
      {0, 2500, Gain(-2500), 1},
      {0, -10000, 1, 0},
      {0, 10000, 0, 1},
      {-10000, 0, 0, 0},
      {-500, 2500, Gain(-500) * Gain(-2500), Gain(-500)},
      {-500, -2500, Gain(-500), Gain(-500) * Gain(-2500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("volume " + std::to_string(c.volume) + ", pan " + std::to_string(c.pan));
    Mixer mixer;
    int id = mixer.Add(Constant(Mixer::kRate, 10, kLevel));
    mixer.SetVolume(id, c.volume);
    mixer.SetPan(id, c.pan);
    mixer.Play(id, false);
    std::vector<std::int16_t> out = Mix(mixer, 1);
    EXPECT_NEAR(out[0], kLevel * c.left, 0.51);
    EXPECT_NEAR(out[1], kLevel * c.right, 0.51);
  }
}

TEST(Mixer, RejectsVolumeAndPanOutsideTheirRanges) {
  Mixer mixer;
  int id = mixer.Add(Constant(Mixer::kRate, 10, 1));
  EXPECT_THROW(mixer.SetVolume(id, 1), Failure);
  EXPECT_THROW(mixer.SetVolume(id, -10001), Failure);
  EXPECT_THROW(mixer.SetPan(id, 10001), Failure);
  EXPECT_THROW(mixer.SetPan(id, -10001), Failure);
}

TEST(Mixer, VoicePlayedOnceEndsAndThenIsSilent) {
  Mixer mixer;
  int id = mixer.Add(Ramp(5));
  mixer.Play(id, false);
  EXPECT_TRUE(mixer.IsPlaying(id));
  EXPECT_EQ(Mix(mixer, 8), (std::vector<std::int16_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(mixer.IsPlaying(id));

  // Ending exactly at the end of a mix counts as ended, and the next Play starts again.
  mixer.Play(id, false);
  Mix(mixer, 5);
  EXPECT_FALSE(mixer.IsPlaying(id));
  mixer.Play(id, false);
  EXPECT_EQ(Left(Mix(mixer, 2)), (std::vector<std::int16_t>{1, 2}));
}

TEST(Mixer, LoopingVoiceWrapsWithoutAGap) {
  // Long enough and mixed in uneven pieces so that the wrap falls inside and across blocks.
  constexpr std::size_t kLength = 700;
  Mixer mixer;
  int id = mixer.Add(Ramp(kLength));
  mixer.Play(id, true);
  std::vector<std::int16_t> left;
  for (std::size_t piece : {7u, 1000u, 3u, 1390u}) {
    std::vector<std::int16_t> part = Left(Mix(mixer, piece));
    left.insert(left.end(), part.begin(), part.end());
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    ASSERT_EQ(left[i], static_cast<std::int16_t>(i % kLength + 1)) << "frame " << i;
  }
  EXPECT_TRUE(mixer.IsPlaying(id));
}

TEST(Mixer, PlayOnAPlayingVoiceKeepsItsPlace) {
  Mixer mixer;
  int id = mixer.Add(Ramp(4));
  mixer.Play(id, false);
  Mix(mixer, 2);
  mixer.Play(id, false);
  EXPECT_EQ(Left(Mix(mixer, 3)), (std::vector<std::int16_t>{3, 4, 0}));

  // A looping request on a playing voice continues from where it is and then wraps.
  mixer.Play(id, false);
  Mix(mixer, 3);
  mixer.Play(id, true);
  EXPECT_EQ(Left(Mix(mixer, 4)), (std::vector<std::int16_t>{4, 1, 2, 3}));

  // Stop silences it; the next Play starts from the beginning.
  mixer.Stop(id);
  EXPECT_FALSE(mixer.IsPlaying(id));
  EXPECT_EQ(Left(Mix(mixer, 1)), (std::vector<std::int16_t>{0}));
  mixer.Play(id, false);
  EXPECT_EQ(Left(Mix(mixer, 1)), (std::vector<std::int16_t>{1}));
}

TEST(Mixer, VoicesSumAndClipAtSixteenBits) {
  struct Case {
    std::int16_t a, b, expected;
  };
  const Case cases[] = {
      {1000, -300, 700},
      {20000, 20000, 32767},
      {-20000, -20000, -32768},
      {32767, -32768, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
    Mixer mixer;
    int a = mixer.Add(Constant(Mixer::kRate, 4, c.a));
    int b = mixer.Add(Constant(Mixer::kRate, 4, c.b));
    mixer.Play(a, false);
    mixer.Play(b, false);
    EXPECT_EQ(Mix(mixer, 1), (std::vector<std::int16_t>{c.expected, c.expected}));
  }
}

TEST(Mixer, ResamplesToTheOutputRate) {
  Mixer mixer;
  // Half the rate gives twice the frames at the same level, each channel kept.
  std::vector<std::int16_t> stereo;
  for (int i = 0; i < 100; ++i) stereo.insert(stereo.end(), {1000, -500});
  int dc = mixer.Add(PcmSound{22050, 2, stereo});
  mixer.Play(dc, false);
  std::vector<std::int16_t> out = Mix(mixer, 201);
  for (std::size_t frame = 0; frame < 200; ++frame) {
    ASSERT_EQ(out[2 * frame], 1000) << "frame " << frame;
    ASSERT_EQ(out[2 * frame + 1], -500) << "frame " << frame;
  }
  EXPECT_EQ(out[400], 0);
  EXPECT_FALSE(mixer.IsPlaying(dc));

  // Between source frames the level is interpolated; the last one is held.
  int ramp = mixer.Add(Mono(22050, {0, 100, 200}));
  mixer.Play(ramp, false);
  EXPECT_EQ(Left(Mix(mixer, 7)), (std::vector<std::int16_t>{0, 50, 100, 150, 200, 200, 0}));

  // A higher rate shortens the sound: 480 frames at 48000 Hz last 441 output frames.
  int fast = mixer.Add(Constant(48000, 480, 10));
  mixer.Play(fast, false);
  std::vector<std::int16_t> left = Left(Mix(mixer, 442));
  EXPECT_EQ(left[440], 10);
  EXPECT_EQ(left[441], 0);
}

TEST(Mixer, RemovedVoicesAreGoneAndTheirIdsStayUnused) {
  Mixer mixer;
  int first = mixer.Add(Constant(Mixer::kRate, 10, 500));
  int second = mixer.Add(Constant(Mixer::kRate, 10, 30));
  mixer.Play(first, true);
  mixer.Play(second, true);
  mixer.Remove(first);
  EXPECT_EQ(Mix(mixer, 1), (std::vector<std::int16_t>{30, 30}));
  EXPECT_THROW(mixer.IsPlaying(first), Failure);
  EXPECT_THROW(mixer.Play(first, false), Failure);
  EXPECT_THROW(mixer.Remove(first), Failure);
  EXPECT_NE(mixer.Add(Constant(Mixer::kRate, 1, 1)), first);
  EXPECT_THROW(mixer.SetVolume(99, 0), Failure);
  EXPECT_THROW(mixer.Stop(-1), Failure);
}

// The clock mixes what has come due, however the time is cut: in steps, across its blocks,
// or not at all when the clock stands or goes back; what it hands on is what one mix gives.
TEST(MixClock, MixesWhatIsDueInStepsAsOneMixWould) {
  constexpr std::size_t kFrames = 10000;  // past two of the clock's blocks
  Mixer whole, stepped;
  whole.Play(whole.Add(Ramp(kFrames)), false);
  stepped.Play(stepped.Add(Ramp(kFrames)), false);
  const std::vector<std::int16_t> expected = Mix(whole, kFrames);

  MixClock clock(stepped);
  std::vector<std::int16_t> heard;
  auto listen = [&](const std::int16_t* samples, std::size_t frames) {
    heard.insert(heard.end(), samples, samples + 2 * frames);
  };
  for (std::int64_t due : {0, 1, 441, 441, 300, 5000, 9999, 10000}) clock.MixUpTo(due, listen);
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(MixClock::FramesDue(1000, 1000), Mixer::kRate);
  EXPECT_EQ(MixClock::FramesDue(16, 1000), 705) << "705.6 frames are due after 16 ms";
  EXPECT_EQ(MixClock::FramesDue(16'666'666, 1'000'000'000), 734);

  // Unheard, the voices still move on: the next frames are those after the time passed.
  Mixer silent;
  silent.Play(silent.Add(Ramp(kFrames)), false);
  MixClock(silent).MixUpTo(4000);
  EXPECT_EQ(Left(Mix(silent, 1))[0],
            Left(std::vector<std::int16_t>(expected.begin() + 8000, expected.end()))[0]);
}

}  // namespace
}  // namespace stackel
