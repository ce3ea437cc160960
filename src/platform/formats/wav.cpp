// Reading and writing RIFF WAVE files: the chunk walk, the 'fmt ' checks and the conversion
// of 8- and 16-bit PCM to 16-bit samples. Every size is checked against the bytes present
// before it is used, so a lying header costs a Failure, never an allocation.
#include "platform/formats/wav.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/engine/checked_values.h"
#include "platform/formats/asset_file.h"

namespace stackel {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 192000;
constexpr std::size_t kRiffHeaderSize = 12;  // "RIFF", size, "WAVE"
constexpr std::size_t kChunkHeaderSize = 8;  // id, size
constexpr std::size_t kPcmFormatSize = 16;
// An extensible format adds cbSize, valid bits, channel mask and the 16-byte subformat.
constexpr std::size_t kExtensibleFormatSize = 40;
constexpr std::size_t kSubformatOffset = 24;
// The PCM subformat GUID after its leading tag: the fixed tail shared by all wave subformats.
constexpr std::array<std::uint8_t, 12> kSubformatGuidTail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                             0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr int kUnsignedByteBias = 128;
constexpr int kByteToSampleScale = 256;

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

Format ParseFormat(std::span<const std::uint8_t> fmt) {
  if (fmt.size() < kPcmFormatSize) {
    throw Failure("fmt chunk holds " + std::to_string(fmt.size()) + " bytes, needs 16");
  }
  std::uint16_t tag = ReadU16(fmt, 0);
  if (tag == kFormatExtensible) {
    if (fmt.size() < kExtensibleFormatSize) {
      throw Failure("extensible fmt chunk holds " + std::to_string(fmt.size()) + " bytes, needs 40");
    }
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
  int expectedAlign = f.channels * f.bitsPerSample / 8;
  if (f.blockAlign != expectedAlign) {
    throw Failure("block align " + std::to_string(f.blockAlign) + " does not match " +
                  std::to_string(f.channels) + " channels of " + std::to_string(f.bitsPerSample) + " bits");
  }
  return f;
}

}  // namespace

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
  while (bytes.size() - at >= kChunkHeaderSize) {
    std::uint32_t size = ReadU32(bytes, at + 4);
    std::size_t bodyAt = at + kChunkHeaderSize;
    std::size_t held = bytes.size() - bodyAt;
    bool isFmt = HasId(bytes, at, "fmt ");
    bool isData = HasId(bytes, at, "data");
    if (size > held) {
      throw Failure((isData ? std::string("data chunk") : "chunk '" + IdText(bytes, at) + "'") + " claims " +
                    std::to_string(size) + " bytes, file holds " + std::to_string(held));
    }
    std::span<const std::uint8_t> body = bytes.subspan(bodyAt, size);
    if (isFmt || isData) {
      bool& seen = isFmt ? haveFmt : haveData;
      if (seen) throw Failure(std::string("more than one ") + (isFmt ? "fmt" : "data") + " chunk");
      seen = true;
      (isFmt ? fmt : data) = body;
    }
    // Odd-sized chunks are followed by a pad byte; a file that ends right after the chunk
    // without its pad is still whole.
    at = bodyAt + size + (size & 1u);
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
      sound.samples[i] = static_cast<std::int16_t>((data[i] - kUnsignedByteBias) * kByteToSampleScale);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      sound.samples[i] = static_cast<std::int16_t>(ReadU16(data, 2 * i));
    }
  }
  return sound;
}

PcmSound LoadWavFile(const std::string& path) { return DecodeAssetFile(path, DecodeWav); }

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

}  // namespace

void WriteWavFile(const std::string& path, int sampleRate, const std::vector<std::int16_t>& stereo) {
  constexpr std::uint32_t kChannels = 2;
  constexpr std::uint32_t kBytesPerSample = 2;
  constexpr std::uint32_t kHeaderAfterRiffSize = 36;  // "WAVE", fmt chunk, data header
  if (stereo.size() % kChannels != 0) {
    throw Failure(path + ": stereo output holds an odd number of samples");
  }
  if (sampleRate < kMinRate || sampleRate > kMaxRate) {
    throw Failure(path + ": sample rate " + std::to_string(sampleRate) + " outside 4000..192000");
  }
  std::uint64_t dataBytes = stereo.size() * std::uint64_t{kBytesPerSample};
  if (dataBytes > std::numeric_limits<std::uint32_t>::max() - kHeaderAfterRiffSize) {
    throw Failure(path + ": too much sound for one WAV file");
  }
  std::vector<std::uint8_t> out;
  out.reserve(kRiffHeaderSize + kHeaderAfterRiffSize - 4 + dataBytes);
  PutId(out, "RIFF");
  PutU32(out, static_cast<std::uint32_t>(kHeaderAfterRiffSize + dataBytes));
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  PutU32(out, kPcmFormatSize);
  PutU16(out, kFormatPcm);
  PutU16(out, kChannels);
  PutU32(out, static_cast<std::uint32_t>(sampleRate));
  PutU32(out, static_cast<std::uint32_t>(sampleRate) * kChannels * kBytesPerSample);
  PutU16(out, kChannels * kBytesPerSample);
  PutU16(out, kBytesPerSample * 8);
  PutId(out, "data");
  PutU32(out, static_cast<std::uint32_t>(dataBytes));
  for (std::int16_t s : stereo) PutU16(out, static_cast<std::uint16_t>(s));

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw Failure(path + ": cannot create the sound file");
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) throw Failure(path + ": cannot write the sound file");
}

}  // namespace stackel
