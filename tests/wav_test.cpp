// The WAV loader against files built in memory: the supported variants decode to the stored
// samples, malformed files fail with a reason and without allocating from their headers, and
// what WriteWavFile writes reads back unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include <unistd.h>

#include "platform/base/failure.h"
#include "platform/formats/wav.h"
#include "support/temp_dir.h"
#include "support/wav_fixtures.h"

// The largest single allocation since the last reset, to show that a lying header is never
// believed.
static std::atomic<std::size_t> largestAllocation{0};

// Replaces the global allocator for the whole test program, so allocations made inside the loader
// are measured as well as the test's own. The counter holds the largest single request, not a
// total.
[[gnu::noinline]] void* operator new(std::size_t size) {
  std::size_t seen = largestAllocation.load();
  // A failed exchange reloads seen with the current maximum, so the loop ends either when this
  // size is stored or when another thread has recorded one at least as large.
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
  // malloc(0) may return null, which would be taken for exhaustion below, so a request for zero
  // bytes asks for one.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line so that the compiler does not pair the free with a new it inlined.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The sized form must be replaced too, since memory from the operator new above comes from malloc
// and has to go back through free.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace stackel {
namespace {

using testing::EncodeWav;
using testing::WavChunk;
using testing::WavFixture;

// Stored values and what they decode to, for each width.
const std::vector<std::int32_t> kStored8 = {0, 128, 255, 1, 127, 129};
// Eight-bit samples are unsigned around 128 and decode as (v - 128) * 256: 0 gives -32768, 255
// gives 127 * 256 = 32512, and 129 gives 256.
const std::vector<std::int16_t> kDecoded8 = {-32768, 0, 32512, -32512, -256, 256};
const std::vector<std::int32_t> kStored16 = {-32768, 0, 32767, -1, 1234, -4321};
// Sixteen-bit values pass through unchanged. This list and kDecoded8 both hold six values, a count
// that divides evenly into mono and stereo frames.
const std::vector<std::int16_t> kDecoded16 = {-32768, 0, 32767, -1, 1234, -4321};

WavFixture Fixture(std::uint16_t bits, std::uint16_t channels, std::uint32_t rate) {
  WavFixture w;
  w.bitsPerSample = bits;
  w.channels = channels;
  w.sampleRate = rate;
  // Any width other than 8 gets the 16-bit values, including the 24 bits that the rejection test
  // sets only afterwards.
  w.samples = bits == 8 ? kStored8 : kStored16;
  return w;
}

TEST(DecodeWav, DecodesEveryWidthLayoutAndRate) {
  for (std::uint16_t bits : {8, 16}) {
    for (std::uint16_t channels : {1, 2}) {
      for (std::uint32_t rate : {11025u, 22050u, 44100u, 48000u}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels, " +
                     std::to_string(rate) + " Hz");
        PcmSound s = DecodeWav(EncodeWav(Fixture(bits, channels, rate)));
        EXPECT_EQ(s.sampleRate, static_cast<int>(rate));
        EXPECT_EQ(s.channels, channels);
        EXPECT_EQ(s.samples, bits == 8 ? kDecoded8 : kDecoded16);
        // kDecoded16 stands for both widths because the two lists are equally long: six frames in
        // mono, three in stereo.
        EXPECT_EQ(s.Frames(), kDecoded16.size() / channels);
      }
    }
  }
}

TEST(DecodeWav, SkipsChunksAndHandlesLayoutVariants) {
  // The body is 14 bytes: INFO, INAM, a little-endian length of 2, and two bytes of text. Being
  // even, it needs no pad byte.
  const WavChunk list{"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'x', 0}};
  const WavChunk odd{"junk", {1, 2, 3}};  // odd size: a pad byte follows
  struct Case {
    const char* name;
    WavFixture wav;
    std::vector<std::int16_t> expected;
  };
  std::vector<Case> cases;
  {
    WavFixture w = Fixture(16, 2, 22050);
    w.beforeFmt = {list};
    // The list after the odd chunk matters: a reader that missed the pad byte would look for the
    // next chunk header one byte too early.
    w.beforeData = {odd, list};
    w.afterData = {odd};
    cases.push_back({"chunks before, between and after", w, kDecoded16});
  }
  {
    WavFixture w = Fixture(16, 2, 44100);
    w.extensible = true;
    cases.push_back({"extensible 16-bit stereo", w, kDecoded16});
  }
  {
    WavFixture w = Fixture(8, 1, 8000);
    w.extensible = true;
    cases.push_back({"extensible 8-bit mono", w, kDecoded8});
  }
  {
    WavFixture w = Fixture(8, 1, 22050);
    w.samples = {0, 255, 128};  // odd data size: the pad byte follows, then a chunk
    w.afterData = {list};
    cases.push_back({"odd data chunk with pad", w, {-32768, 32512, 0}});
  }
  {
    WavFixture w = Fixture(16, 2, 22050);
    // Five samples make two whole stereo frames and a lone left sample, 300, which must not appear
    // in the result.
    w.samples = {100, -100, 200, -200, 300};  // the last frame lacks its right sample
    cases.push_back({"partial last frame dropped", w, {100, -100, 200, -200}});
  }
  {
    WavFixture w = Fixture(16, 1, 4000);
    // push_back stores a copy of w, so raising the rate below leaves this case at 4000 Hz.
    cases.push_back({"lowest rate", w, kDecoded16});
    w.sampleRate = 192000;
    cases.push_back({"highest rate", w, kDecoded16});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeWav(EncodeWav(c.wav)).samples, c.expected);
  }

  // A file may end right after an odd-sized data chunk, without its pad byte.
  std::vector<std::uint8_t> noPad = EncodeWav(cases[3].wav);
  // Strips the trailing LIST body, its 8-byte chunk header and the pad byte: 14 + 8 + 1 = 23
  // bytes. The index 3 ties this to the order of the cases above, so a case inserted before the
  // odd data chunk would break it.
  noPad.resize(noPad.size() - 1 - 8 - list.body.size());
  EXPECT_EQ(DecodeWav(noPad).samples, cases[3].expected);
}

TEST(DecodeWav, RejectsMalformedFilesWithoutBelievingTheirSizes) {
  const std::vector<std::uint8_t> good = EncodeWav(Fixture(16, 2, 22050));
  // n must not exceed the size of good, 56 bytes: 44 up to the samples plus 12 of samples. For
  // example, cut(50) leaves 6 of those 12.
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  // Each change starts from a fresh valid fixture and is applied before encoding, so a case
  // differs from a good file only in what its lambda sets.
  auto with = [](auto change) {
    WavFixture w = Fixture(16, 2, 22050);
    change(w);
    return EncodeWav(w);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;  // part of the message
  };
  std::vector<std::uint8_t> badMagic = good;
  badMagic[8] = 'X';
  std::vector<std::uint8_t> notRiff = good;
  notRiff[3] = 'X';
  std::vector<std::uint8_t> hugeList = good;
  // Appends a bare chunk header after the complete data chunk, so the loader must check sizes even
  // once it has its samples.
  hugeList.insert(hugeList.end(), {'L', 'I', 'S', 'T', 0xFF, 0xFF, 0xFF, 0xFF});
  // This fixture has its fmt header at 12, fmt body at 20, data header at 36, samples at 44.
  const Case cases[] = {
      {"empty", {}, "truncated"},
      {"cut inside RIFF header", cut(7), "truncated"},
      {"cut after RIFF header", cut(12), "no fmt chunk"},
      {"cut inside fmt header", cut(17), "no fmt chunk"},
      {"cut inside fmt body", cut(28), "claims 16 bytes, file holds 8"},
      {"cut inside data header", cut(40), "no data chunk"},
      {"cut inside samples", cut(50), "data chunk claims 12 bytes, file holds 6"},
      {"bad WAVE magic", badMagic, "not a RIFF WAVE"},
      {"bad RIFF magic", notRiff, "not a RIFF WAVE"},
      {"no data chunk", cut(36), "no data chunk"},
      {"data declares 4 GiB", with([](WavFixture& w) { w.declaredDataSize = 0xFFFFFFFFu; }),
       "data chunk claims 4294967295 bytes, file holds 12"},
      {"other chunk declares 4 GiB", hugeList, "chunk 'LIST' claims 4294967295 bytes"},
      {"ADPCM tag", with([](WavFixture& w) { w.formatTag = 2; }), "compression 2 is not PCM"},
      {"extensible float", with([](WavFixture& w) { w.extensible = true, w.formatTag = 3; }),
       "subformat 3 is not PCM"},
      {"24-bit", with([](WavFixture& w) { w.bitsPerSample = 24; }), "24 bits per sample"},
      {"3 channels", with([](WavFixture& w) { w.channels = 3; }), "3 channels"},
      {"rate 0", with([](WavFixture& w) { w.sampleRate = 0; }), "sample rate 0 Hz"},
      {"rate 3999", with([](WavFixture& w) { w.sampleRate = 3999; }), "sample rate 3999 Hz"},
      {"rate 4 GHz", with([](WavFixture& w) { w.sampleRate = 0xFFFFFFFFu; }), "sample rate 4294967295 Hz"},
      {"block align off", with([](WavFixture& w) { w.blockAlign = 2; }), "block align 2"},
      {"no whole frame", with([](WavFixture& w) { w.samples = {7}; }), "no whole frame"},
      {"two data chunks", with([](WavFixture& w) {
         // Four zero bytes are one whole 16-bit stereo frame, so the second chunk is valid in
         // itself and only its being a duplicate can be the reason.
         w.afterData = {{"data", {0, 0, 0, 0}}};
       }),
       "more than one data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset here, after the case's bytes are built, so that the limit below covers the decoding
    // and its error message only.
    largestAllocation = 0;
    try {
      DecodeWav(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const Failure& failure) {
      // Only Failure is caught: a std::bad_alloc or any other exception would escape and fail the
      // test.
      EXPECT_NE(std::string(failure.what()).find(c.reason), std::string::npos) << failure.what();
    }
    // Leaves room for message strings while staying far below the 4 GiB some headers declare.
    EXPECT_LT(largestAllocation.load(), 4096u);
  }
}

class WavFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::string PathOf(const char* name) const { return dir_.File(name); }
};

TEST_F(WavFileTest, WrittenFileReadsBack) {
  const std::vector<std::int16_t> stereo = {0, -1, 32767, -32768, 1000, -1000, 7, 8};
  WriteWavFile(PathOf("out.wav"), 44100, stereo);
  PcmSound s = LoadWavFile(PathOf("out.wav"));
  EXPECT_EQ(s.sampleRate, 44100);
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.samples, stereo);
  // A 44-byte header plus two bytes a sample, 44 + 16 = 60 here, which leaves no room for extra
  // chunks.
  EXPECT_EQ(std::filesystem::file_size(PathOf("out.wav")), 44u + 2 * stereo.size());
}

TEST_F(WavFileTest, FailuresNameTheFile) {
  // The RIFF size of 4 covers just the WAVE tag, so the header is consistent and the file simply
  // has no chunks.
  const char header[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // file is loaded.
  std::ofstream(PathOf("bad.wav"), std::ios::binary).write(header, sizeof header);
  const std::string cases[][2] = {
      {PathOf("missing.wav"), "cannot open"},
      {PathOf("bad.wav"), "no fmt chunk"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    try {
      LoadWavFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const Failure& failure) {
      std::string message = failure.what();
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      EXPECT_EQ(message.rfind("cannot load " + path + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
  }
  EXPECT_THROW(WriteWavFile(PathOf("no/such/dir.wav"), 44100, {0, 0}), Failure);
  // Three samples cannot form whole stereo frames, so the writer must refuse them.
  EXPECT_THROW(WriteWavFile(PathOf("odd.wav"), 44100, {0, 0, 0}), Failure);
}

}  // namespace
}  // namespace stackel
