// A small WAV encoder for tests: PCM or extensible headers of any channels, bits and rate,
// extra chunks around 'fmt ' and 'data' (odd-sized ones get their pad byte), and a data size
// that can be made to lie. The fixtures are built in memory, never committed as files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stackel::testing {

struct WavChunk {
  std::string id;  // four characters
  std::vector<std::uint8_t> body;
};

struct WavFixture {
  std::uint16_t formatTag = 1;
  bool extensible = false;  // writes tag 0xFFFE with formatTag as the subformat
  std::uint16_t channels = 1;
  std::uint32_t sampleRate = 22050;
  std::uint16_t bitsPerSample = 16;
  std::optional<std::uint16_t> blockAlign;  // computed when empty
  // Sample values as stored: 0..255 for 8 bits, signed for 16 bits; other widths write
  // bitsPerSample / 8 little-endian bytes of each value.
  std::vector<std::int32_t> samples;
  std::vector<WavChunk> beforeFmt, beforeData, afterData;
  std::optional<std::uint32_t> declaredDataSize;  // the true size when empty
};

namespace wav_detail {

inline void Put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutChunk(std::vector<std::uint8_t>& out, const std::string& id,
                     const std::vector<std::uint8_t>& body,
                     std::optional<std::uint32_t> declared = std::nullopt) {
  out.insert(out.end(), id.begin(), id.end());
  Put(out, declared.value_or(static_cast<std::uint32_t>(body.size())), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
}

}  // namespace wav_detail

inline std::vector<std::uint8_t> EncodeWav(const WavFixture& w) {
  using wav_detail::Put;
  using wav_detail::PutChunk;
  int sampleBytes = w.bitsPerSample / 8;
  std::uint16_t align = w.blockAlign.value_or(static_cast<std::uint16_t>(w.channels * sampleBytes));

  std::vector<std::uint8_t> fmt;
  Put(fmt, w.extensible ? 0xFFFE : w.formatTag, 2);
  Put(fmt, w.channels, 2);
  Put(fmt, w.sampleRate, 4);
  Put(fmt, std::uint64_t{w.sampleRate} * align, 4);
  Put(fmt, align, 2);
  Put(fmt, w.bitsPerSample, 2);
  if (w.extensible) {
    static constexpr std::uint8_t kGuidTail[] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Put(fmt, 22, 2);                       // cbSize
    Put(fmt, w.bitsPerSample, 2);          // valid bits
    Put(fmt, w.channels == 2 ? 3 : 4, 4);  // front left+right, or front centre
    Put(fmt, w.formatTag, 4);
    fmt.insert(fmt.end(), std::begin(kGuidTail), std::end(kGuidTail));
  }

  std::vector<std::uint8_t> data;
  for (std::int32_t s : w.samples) Put(data, static_cast<std::uint32_t>(s), sampleBytes);

  std::vector<std::uint8_t> body = {'W', 'A', 'V', 'E'};
  for (const WavChunk& c : w.beforeFmt) PutChunk(body, c.id, c.body);
  PutChunk(body, "fmt ", fmt);
  for (const WavChunk& c : w.beforeData) PutChunk(body, c.id, c.body);
  PutChunk(body, "data", data, w.declaredDataSize);
  for (const WavChunk& c : w.afterData) PutChunk(body, c.id, c.body);

  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
  Put(file, body.size(), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace stackel::testing
