// Reading and writing RIFF WAVE files: the chunk walk, the 'fmt ' checks and the conversion
// of 8- and 16-bit PCM to 16-bit samples. Every size is checked against the bytes present
// before it is used, so a lying header costs a Failure, never an allocation.
#include "platform/formats/wav.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/base/failure.h"
#include "platform/base/output_file.h"
#include "platform/formats/asset_file.h"

namespace stackel {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
// With this tag the true encoding is named by the subformat further into the chunk, so ParseFormat
// looks there before accepting the file.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 192000;
constexpr std::size_t kRiffHeaderSize = 12;  // "RIFF", size, "WAVE"
constexpr std::size_t kChunkHeaderSize = 8;  // id, size
constexpr std::size_t kPcmFormatSize = 16;
// An extensible format adds cbSize, valid bits, channel mask and the 16-byte subformat.
constexpr std::size_t kExtensibleFormatSize = 40;
// The 16 PCM bytes, cbSize (2), valid bits (2) and channel mask (4) come first: 24. The 16
// subformat bytes then end at 40.
constexpr std::size_t kSubformatOffset = 24;
// The PCM subformat GUID after its leading tag: the fixed tail shared by all wave subformats.
constexpr std::array<std::uint8_t, 12> kSubformatGuidTail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                             0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// 8-bit WAV samples are unsigned with silence at 128, while 16-bit ones are signed.
constexpr int kUnsignedByteBias = 128;
constexpr int kByteToSampleScale = 256;

// Little-endian on any host. Nothing is bounds-checked here or in ReadU32 and HasId: the caller
// must know the bytes are there.
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool HasId(std::span<const std::uint8_t> b, std::size_t at, const char* id) {
  return std::memcmp(b.data() + at, id, 4) == 0;
}

// An id from a damaged file can hold any bytes; unprintable ones become '?' to keep the Failure
// message readable.
std::string IdText(std::span<const std::uint8_t> b, std::size_t at) {
  std::string id;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = static_cast<char>(b[at + i]);
    id += (c >= ' ' && c <= '~') ? c : '?';
  }
  return id;
}

struct Format {
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int blockAlign = 0;
};

// Checks the length before reading any field, and returns only a format whose blockAlign is 1, 2
// or 4, so DecodeWav can divide by it.
Format ParseFormat(std::span<const std::uint8_t> fmt) {
  if (fmt.size() < kPcmFormatSize) {
    throw Failure("fmt chunk holds " + std::to_string(fmt.size()) + " bytes, needs 16");
  }
  std::uint16_t tag = ReadU16(fmt, 0);
  if (tag == kFormatExtensible) {
    if (fmt.size() < kExtensibleFormatSize) {
      throw Failure("extensible fmt chunk holds " + std::to_string(fmt.size()) + " bytes, needs 40");
    }
    // The subformat's first four bytes carry the tag and the other twelve must match the fixed
    // tail; both are needed to accept it as PCM.
    std::uint32_t subTag = ReadU32(fmt, kSubformatOffset);
    bool guidIsWave = std::memcmp(fmt.data() + kSubformatOffset + 4, kSubformatGuidTail.data(),
                                  kSubformatGuidTail.size()) == 0;
    if (subTag != kFormatPcm || !guidIsWave) {
      throw Failure("extensible format with subformat " + std::to_string(subTag) + " is not PCM");
    }
  } else if (tag != kFormatPcm) {
    throw Failure("compression " + std::to_string(tag) + " is not PCM");
  }
  Format f;
  f.channels = ReadU16(fmt, 2);
  // The field is 32 bits unsigned and could turn negative as an int. Capping it at 192001 keeps it
  // positive yet still out of range, and the message below rereads the raw value.
  f.sampleRate = static_cast<int>(std::min<std::uint32_t>(ReadU32(fmt, 4), kMaxRate + 1));
  f.blockAlign = ReadU16(fmt, 12);
  f.bitsPerSample = ReadU16(fmt, 14);
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) {
    throw Failure(std::to_string(f.bitsPerSample) + " bits per sample (8 or 16 supported)");
  }
  if (f.channels != 1 && f.channels != 2) {
    throw Failure(std::to_string(f.channels) + " channels (1 or 2 supported)");
  }
  if (f.sampleRate < kMinRate || f.sampleRate > kMaxRate) {
    throw Failure("sample rate " + std::to_string(ReadU32(fmt, 4)) + " Hz outside 4000..192000");
  }
  // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame.
  int expectedAlign = f.channels * f.bitsPerSample / 8;
  if (f.blockAlign != expectedAlign) {
    throw Failure("block align " + std::to_string(f.blockAlign) + " does not match " +
                  std::to_string(f.channels) + " channels of " + std::to_string(f.bitsPerSample) + " bits");
  }
  return f;
}

}  // namespace

// The walk only notes where the two chunks lie, as views into bytes, and parses afterwards, so fmt
// and data may come in either order.
PcmSound DecodeWav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRiffHeaderSize) {
    throw Failure("truncated: " + std::to_string(bytes.size()) + " bytes, no RIFF header");
  }
  if (!HasId(bytes, 0, "RIFF") || !HasId(bytes, 8, "WAVE")) {
    throw Failure("not a RIFF WAVE file");
  }
  // The RIFF size is not trusted: the walk runs over the bytes that are there.
  std::span<const std::uint8_t> fmt, data;
  bool haveFmt = false, haveData = false;
  std::size_t at = kRiffHeaderSize;
  // at never exceeds bytes.size() here, so the unsigned subtraction cannot wrap. A tail of fewer
  // than 8 bytes is ignored.
  while (bytes.size() - at >= kChunkHeaderSize) {
    std::uint32_t size = ReadU32(bytes, at + 4);
    std::size_t bodyAt = at + kChunkHeaderSize;
    // Comparing size with what is left, instead of adding it to an offset first, leaves no sum to
    // overflow.
    std::size_t held = bytes.size() - bodyAt;
    bool isFmt = HasId(bytes, at, "fmt ");
    bool isData = HasId(bytes, at, "data");
    if (size > held) {
      throw Failure((isData ? std::string("data chunk") : "chunk '" + IdText(bytes, at) + "'") + " claims " +
                    std::to_string(size) + " bytes, file holds " + std::to_string(held));
    }
    std::span<const std::uint8_t> body = bytes.subspan(bodyAt, size);
    if (isFmt || isData) {
      // Flags and not empty spans record what was seen, so a zero-length chunk still counts as the
      // first.
      bool& seen = isFmt ? haveFmt : haveData;
      if (seen) throw Failure(std::string("more than one ") + (isFmt ? "fmt" : "data") + " chunk");
      seen = true;
      (isFmt ? fmt : data) = body;
    }
    // Odd-sized chunks are followed by a pad byte; a file that ends right after the chunk
    // without its pad is still whole.
    at = bodyAt + size + (size & 1u);
    // The pad can put at one past the end: a last chunk of 3 bytes without its pad advances by 4.
    // The loop's subtraction would then wrap.
    if (at >= bytes.size()) break;
  }
  if (!haveFmt) throw Failure("no fmt chunk");
  if (!haveData) throw Failure("no data chunk");
  Format format = ParseFormat(fmt);

  // A trailing partial frame is dropped.
  std::size_t frames = data.size() / static_cast<std::size_t>(format.blockAlign);
  if (frames == 0) throw Failure("data chunk holds no whole frame");
  PcmSound sound;
  sound.sampleRate = format.sampleRate;
  sound.channels = format.channels;
  std::size_t count = frames * static_cast<std::size_t>(format.channels);
  sound.samples.resize(count);
  if (format.bitsPerSample == 8) {
    for (std::size_t i = 0; i < count; ++i) {
      // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
      sound.samples[i] = static_cast<std::int16_t>((data[i] - kUnsignedByteBias) * kByteToSampleScale);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      // The cast reads the 16 bits as two's complement: 0xFFFF becomes -1.
      sound.samples[i] = static_cast<std::int16_t>(ReadU16(data, 2 * i));
    }
  }
  return sound;
}

PcmSound LoadWavFile(const std::string& path) { return DecodeAssetFile(path, kMaxWavFileBytes, DecodeWav); }

namespace {

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

void PutId(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// The 44 bytes before the samples of a 16-bit stereo PCM file.
std::vector<std::uint8_t> WavHeader(int sampleRate, std::uint32_t dataBytes) {
  constexpr std::uint32_t kChannels = 2;
  constexpr std::uint32_t kBytesPerSample = 2;
  // 4 for "WAVE", 8 + 16 for the fmt chunk and 8 for the data header.
  constexpr std::uint32_t kHeaderAfterRiffSize = 36;  // "WAVE", fmt chunk, data header
  std::vector<std::uint8_t> out;
  // "WAVE" is counted in both constants, so 4 comes off: 12 + 36 - 4 = 44.
  out.reserve(kRiffHeaderSize + kHeaderAfterRiffSize - 4);
  PutId(out, "RIFF");
  PutU32(out, kHeaderAfterRiffSize + dataBytes);
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  PutU32(out, kPcmFormatSize);
  PutU16(out, kFormatPcm);
  PutU16(out, kChannels);
  PutU32(out, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second: 44100 * 2 * 2 = 176400.
  PutU32(out, static_cast<std::uint32_t>(sampleRate) * kChannels * kBytesPerSample);
  PutU16(out, kChannels * kBytesPerSample);
  PutU16(out, kBytesPerSample * 8);
  PutId(out, "data");
  PutU32(out, dataBytes);
  return out;
}

}  // namespace

// The limit is rounded down to whole 4-byte frames (10 becomes 8), and capping it at kDataLimit
// keeps the RIFF size within 32 bits. The rate is checked before the file object is made.
WavRecorder::WavRecorder(const std::string& path, int sampleRate, std::uint64_t dataLimit)
    : sampleRate_(sampleRate), dataLimit_(std::min(dataLimit, kDataLimit) / 4 * 4) {
  if (sampleRate < kMinRate || sampleRate > kMaxRate) {
    throw Failure("cannot write " + path + ": sample rate " + std::to_string(sampleRate) +
                  " outside 4000..192000");
  }
  file_ = std::make_unique<FinishedFile>(path);
  // The header's sizes are filled in by Finish.
  std::vector<std::uint8_t> header = WavHeader(sampleRate_, 0);
  // Holds the first 44 bytes, so samples can follow at once and Finish can overwrite the header in
  // place.
  file_->Write(header.data(), header.size());
}

// Defined here because the header only declares FinishedFile, and unique_ptr needs the complete
// type to delete it.
WavRecorder::~WavRecorder() = default;

void WavRecorder::Append(const std::int16_t* stereo, std::size_t frames) {
  if (broken_ || finished_) return;
  // dataBytes_ never passes dataLimit_, so this cannot wrap.
  std::uint64_t room = (dataLimit_ - dataBytes_) / 4;
  std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(frames, room));
  // Clearing keeps the capacity, so later calls of similar size need no new allocation.
  bytes_.clear();
  bytes_.reserve(kept * 4);
  for (std::size_t i = 0; i < 2 * kept; ++i) PutU16(bytes_, static_cast<std::uint16_t>(stereo[i]));
  try {
    file_->Write(bytes_.data(), bytes_.size());
  } catch (...) {
    // A failed write leaves the file's contents uncertain, so later Append and Finish calls return
    // without touching it.
    broken_ = true;
    throw;
  }
  // Counted only after the write succeeds, since Finish puts this number in the header.
  dataBytes_ += bytes_.size();
  // broken_ stays false here; each later call with frames to add throws again, as no room is left.
  if (kept < frames) {
    throw Failure("cannot write " + file_->path() + ": a WAV file holds no more than " +
                  std::to_string(dataLimit_ / 4 / static_cast<std::uint64_t>(sampleRate_)) +
                  " s of sound at " + std::to_string(sampleRate_) + " Hz; it is written whole up to there");
  }
}

void WavRecorder::Finish() {
  if (broken_ || finished_) return;
  // Set before the writes, so if one throws, a second call does not try again.
  finished_ = true;
  std::vector<std::uint8_t> header = WavHeader(sampleRate_, static_cast<std::uint32_t>(dataBytes_));
  file_->WriteAt(0, header.data(), header.size());
  file_->Commit();
}

void WriteWavFile(const std::string& path, int sampleRate, const std::vector<std::int16_t>& stereo) {
  if (stereo.size() % 2 != 0) {
    throw Failure("cannot write " + path + ": stereo output holds an odd number of samples");
  }
  // Multiplying in 64 bits avoids a wrap where size_t is 32 bits. Refusing here comes before any
  // file is begun, whereas Append would first write up to the limit.
  if (stereo.size() * std::uint64_t{2} > WavRecorder::kDataLimit) {
    throw Failure("cannot write " + path + ": too much sound for one WAV file");
  }
  WavRecorder recorder(path, sampleRate);
  recorder.Append(stereo.data(), stereo.size() / 2);
  recorder.Finish();
}

}  // namespace stackel
