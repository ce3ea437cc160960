// The blitter: rectangle checks, then row kernels: memcpy for unkeyed rows and for the opaque
// runs of keyed rows where they are known and long, a branch-free masked blend for other keyed
// rows (SSE2, or AVX2 where the processor has it), and a column index table for stretched
// rows. Every access stays inside the two checked rectangles.
#include "platform/raster/blit.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "platform/base/failure.h"
#include "platform/raster/simd.h"

// Scratch that each thread keeps for itself. The web build has one thread and, compiled with
// bulk memory (long copies as memory.copy), no thread-local storage without atomics.
#if defined(__wasm__) && !defined(__wasm_atomics__)
#define STACKEL_PER_THREAD static
#else
#define STACKEL_PER_THREAD thread_local
#endif

namespace stackel {
namespace {

// Whether the image's pixel store really holds width * height pixels, so that a rectangle
// checked against the width and height cannot reach past it.
bool ImageIsWhole(const Image& img) {
  return img.width >= 0 && img.height >= 0 &&
         img.pixels.size() >= static_cast<std::size_t>(img.width) * img.height;
}

// The select as a mask, so that scattered key pixels cost no mispredicted branches.
inline Pixel KeyedPixel(Pixel s, Pixel d, Pixel key) {
  Pixel isKey = -static_cast<Pixel>(s == key);
  return (s & ~isKey) | (d & isKey);
}

// dst = (src & ~isKey) | (dst & isKey), eight pixels a step in two 128-bit halves.
void CopyRowKeyedSse2(Pixel* dst, const Pixel* src, std::size_t count, Pixel key) {
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
    __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i + 4));
    __m128i k0 = _mm_cmpeq_epi32(s0, keys);
    __m128i k1 = _mm_cmpeq_epi32(s1, keys);
    __m128i o0 = _mm_or_si128(_mm_andnot_si128(k0, s0), _mm_and_si128(k0, d0));
    __m128i o1 = _mm_or_si128(_mm_andnot_si128(k1, s1), _mm_and_si128(k1, d1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), o0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), o1);
  }
  for (; i < count; ++i) dst[i] = KeyedPixel(src[i], dst[i], key);
}

#if STACKEL_AVX2_KERNELS
// The same blend sixteen pixels a step in two 256-bit halves; only called where the
// processor has AVX2. Its tail
// stays in this function: jumping to the SSE2 code with the upper halves of the registers
// in use stalls the processor on the state change.
__attribute__((target("avx2"))) void CopyRowKeyedAvx2(Pixel* dst, const Pixel* src, std::size_t count,
                                                      Pixel key) {
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
    __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i + 8));
    __m256i o0 = _mm256_blendv_epi8(s0, d0, _mm256_cmpeq_epi32(s0, keys));
    __m256i o1 = _mm256_blendv_epi8(s1, d1, _mm256_cmpeq_epi32(s1, keys));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), o0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), o1);
  }
  for (; i < count; ++i) dst[i] = KeyedPixel(src[i], dst[i], key);
}

#endif

using KeyedRowCopy = void (*)(Pixel*, const Pixel*, std::size_t, Pixel);

KeyedRowCopy ChooseKeyedRowCopy() {
#if STACKEL_AVX2_KERNELS
  if (ProcessorHasAvx2()) return CopyRowKeyedAvx2;
#endif
  return CopyRowKeyedSse2;
}

void CopyRowKeyed(Pixel* dst, const Pixel* src, std::size_t count, Pixel key) {
  static const KeyedRowCopy copy = ChooseKeyedRowCopy();
  copy(dst, src, count, key);
}

// A string store fills whole cache lines without reading them first, as memset does; the
// compiler would leave a plain loop of 32-bit stores unvectorised at this optimisation level.
void FillPixels(Pixel* dst, std::size_t count, Pixel color) {
#if defined(__x86_64__)
  asm volatile("rep stosl" : "+D"(dst), "+c"(count) : "a"(color) : "memory");
#else
  std::fill(dst, dst + count, color);
#endif
}

// A row with more than one run to this many pixels of the picture's width is blended whole:
// copying many short runs one by one costs more than the branch-free blend of every pixel.
constexpr std::size_t kShortestCopiedRun = 16;

bool CopiedRunByRun(std::span<const OpaqueRuns::Run> runs, int width) {
  return runs.size() * kShortestCopiedRun <= static_cast<std::size_t>(width);
}

// Copies a run of pixels: a short one inline, four pixels at a time with the last four
// overlapping the ones before (fixed-size copies, which compile to one vector move each),
// which costs less than a call to memcpy; a long one by memcpy.
inline void CopyRun(Pixel* out, const Pixel* in, std::size_t count) {
  constexpr std::size_t kFour = 4 * sizeof(Pixel);
  if (count >= 64) {
    std::memcpy(out, in, count * sizeof(Pixel));
  } else if (count >= 4) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) std::memcpy(out + i, in + i, kFour);
    if (i < count) std::memcpy(out + count - 4, in + count - 4, kFour);
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = in[i];
  }
}

// Copies queued one after another, joined into one memcpy where both sides go on where the
// last one ended, as the rows of a full-width picture onto a full-width image do.
class JoinedCopies {
 public:
  void Add(Pixel* out, const Pixel* in, std::size_t count) {
    if (count_ > 0 && out == out_ + count_ && in == in_ + count_) {
      count_ += count;
      return;
    }
    Flush();
    out_ = out;
    in_ = in;
    count_ = count;
  }
  void Flush() {
    CopyRun(out_, in_, count_);
    count_ = 0;
  }

 private:
  Pixel* out_ = nullptr;
  const Pixel* in_ = nullptr;
  std::size_t count_ = 0;
};

// The parts of a row's runs that lie between source columns left and right.
template <typename Visit>
void RunsBetween(std::span<const OpaqueRuns::Run> runs, std::int32_t left, std::int32_t right, Visit visit) {
  for (const OpaqueRuns::Run& run : runs) {
    if (run.begin >= right) break;
    const std::int32_t begin = std::max(run.begin, left);
    const std::int32_t end = std::min(run.end, right);
    if (begin < end) visit(begin, end);
  }
}

// A same-size copy: whole rows, memcpy where nothing is keyed, and only the opaque runs of
// rows where they are known and long.
void CopyRect(Image& dst, const PixelRect& dstRect, const Image& src, const PixelRect& srcRect,
              std::optional<Pixel> key, const OpaqueRuns* runs) {
  const std::size_t width = static_cast<std::size_t>(dstRect.right) - dstRect.left;
  const int rows = dstRect.bottom - dstRect.top;
  JoinedCopies copies;
  for (int y = 0; y < rows; ++y) {
    Pixel* out = dst.Row(dstRect.top + y) + dstRect.left;
    const Pixel* row = src.Row(srcRect.top + y);
    if (runs != nullptr && CopiedRunByRun(runs->Row(srcRect.top + y), src.width)) {
      RunsBetween(
          runs->Row(srcRect.top + y), srcRect.left, srcRect.right, [&](std::int32_t begin, std::int32_t end) {
            copies.Add(out + (begin - srcRect.left), row + begin, static_cast<std::size_t>(end - begin));
          });
    } else if (key) {
      CopyRowKeyed(out, row + srcRect.left, width, *key);
    } else {
      copies.Add(out, row + srcRect.left, width);
    }
  }
  copies.Flush();
}

// Walks start + i * srcSize / dstSize for i = 0, 1, 2, ... with one division in all, by
// carrying the remainder.
class NearestStep {
 public:
  NearestStep(std::int64_t start, std::int64_t srcSize, std::int64_t dstSize)
      : value_(start), whole_(srcSize / dstSize), part_(srcSize % dstSize), dstSize_(dstSize) {}
  std::int64_t Next() {
    std::int64_t current = value_;
    value_ += whole_;
    remainder_ += part_;
    if (remainder_ >= dstSize_) {
      remainder_ -= dstSize_;
      ++value_;
    }
    return current;
  }

 private:
  std::int64_t value_, whole_, part_, dstSize_;
  std::int64_t remainder_ = 0;
};

// The source columns of a stretched row, worked out once per blit: one per destination
// pixel, and for each group of eight the first of sixteen source pixels that hold all of the
// group's columns (-1 where they spread further, as only a stretch to less than half does)
// with each column's offset from it.
struct StretchColumns {
  std::vector<std::int32_t> column;
  std::vector<std::int32_t> groupFirst;
  std::vector<std::int32_t> offset;

  // The sixteen pixels start at the group's first column or, at the right edge, end at the
  // source rectangle's right edge, so they stay inside [left, right).
  void Group(std::int32_t left, std::int32_t right) {
    const std::size_t groups = column.size() / 8;
    groupFirst.resize(groups);
    offset.resize(groups * 8);
    for (std::size_t g = 0; g < groups; ++g) {
      const std::int32_t* at = column.data() + 8 * g;
      const std::int32_t first = std::min(at[0], right - 16);
      const bool near = first >= left && at[7] - first < 16;
      groupFirst[g] = near ? first : -1;
      for (int i = 0; i < 8; ++i) offset[8 * g + i] = near ? at[i] - first : 0;
    }
  }
};

// Gathers a stretched row: row[x] = in[column[x]].
void GatherRow(Pixel* row, const Pixel* in, const StretchColumns& columns) {
  const std::size_t count = columns.column.size();
  for (std::size_t x = 0; x < count; ++x) row[x] = in[columns.column[x]];
}

#if STACKEL_AVX2_KERNELS
// A stretched row straight onto the destination, keyed when Keyed: eight pixels at a time
// from two loads and a permute instead of eight separate loads (the processor's own gather
// instruction is no faster), with no row in between whose stores the next loads could stall
// on. The tables are read through locals, since stores to the destination could otherwise
// alias them and force a reload each group.
template <bool Keyed>
__attribute__((target("avx2"))) void StretchRowAvx2(Pixel* out, const Pixel* in,
                                                    const StretchColumns& columns, Pixel key) {
  const __m256i lowHalf = _mm256_set1_epi32(7);
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  const std::size_t count = columns.column.size();
  const std::size_t groups = columns.groupFirst.size();
  const std::int32_t* column = columns.column.data();
  const std::int32_t* groupFirst = columns.groupFirst.data();
  const std::int32_t* offset = columns.offset.data();
  auto onePixel = [&](std::size_t i) {
    const Pixel p = in[column[i]];
    out[i] = Keyed ? KeyedPixel(p, out[i], key) : p;
  };
  std::size_t x = 0;
  for (std::size_t g = 0; g < groups; ++g, x += 8) {
    const std::int32_t first = groupFirst[g];
    if (first < 0) {
      for (std::size_t i = x; i < x + 8; ++i) onePixel(i);
      continue;
    }
    __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offset + x));
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + first));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + first + 8));
    __m256i picked =
        _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, at), _mm256_permutevar8x32_epi32(high, at),
                           _mm256_cmpgt_epi32(at, lowHalf));
    if (Keyed) {
      __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
      picked = _mm256_blendv_epi8(picked, under, _mm256_cmpeq_epi32(picked, keys));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), picked);
  }
  for (; x < count; ++x) onePixel(x);
}
#endif

// Nearest-pixel stretching: the column of each destination pixel is worked out once per call;
// with AVX2 each row is stretched straight onto the destination, otherwise each source row is
// gathered into a row of the destination's width once and that row goes through the same
// kernels as a same-size copy.
void StretchRect(Image& dst, const PixelRect& dstRect, const Image& src, const PixelRect& srcRect,
                 std::optional<Pixel> key) {
  const std::int64_t dstWidth = std::int64_t{dstRect.right} - dstRect.left;
  const std::int64_t dstHeight = std::int64_t{dstRect.bottom} - dstRect.top;
  const std::int64_t srcWidth = std::int64_t{srcRect.right} - srcRect.left;
  const std::int64_t srcHeight = std::int64_t{srcRect.bottom} - srcRect.top;

  STACKEL_PER_THREAD StretchColumns columns;
  STACKEL_PER_THREAD std::vector<Pixel> stretched;
  columns.column.resize(static_cast<std::size_t>(dstWidth));
  stretched.resize(static_cast<std::size_t>(dstWidth));
  NearestStep columnStep(srcRect.left, srcWidth, dstWidth);
  for (std::int64_t x = 0; x < dstWidth; ++x) {
    columns.column[x] = static_cast<std::int32_t>(columnStep.Next());
  }
  columns.Group(srcRect.left, srcRect.right);
  Pixel* row = stretched.data();
  [[maybe_unused]] static const bool avx2 = ProcessorHasAvx2();
  std::int64_t gatheredRow = -1;
  NearestStep rowStep(srcRect.top, srcHeight, dstHeight);
  for (std::int64_t y = 0; y < dstHeight; ++y) {
    const std::int64_t srcRow = rowStep.Next();
    const Pixel* in = src.Row(static_cast<int>(srcRow));
    Pixel* out = dst.Row(static_cast<int>(dstRect.top + y)) + dstRect.left;
#if STACKEL_AVX2_KERNELS
    if (avx2) {
      if (key) {
        StretchRowAvx2<true>(out, in, columns, *key);
      } else {
        StretchRowAvx2<false>(out, in, columns, 0);
      }
      continue;
    }
#endif
    if (srcRow != gatheredRow) {
      GatherRow(row, in, columns);
      gatheredRow = srcRow;
    }
    if (key) {
      CopyRowKeyed(out, row, static_cast<std::size_t>(dstWidth), *key);
    } else {
      std::memcpy(out, row, static_cast<std::size_t>(dstWidth) * sizeof(Pixel));
    }
  }
}

// The blit itself; runs, where given, are src's for the key.
bool BlitWith(Image& dst, const PixelRect& dstRect, const Image& src, const PixelRect& srcRect,
              std::optional<Pixel> key, const OpaqueRuns* runs) {
  if (!RectInside(dstRect, dst) || !RectInside(srcRect, src)) return false;
  if (&dst == &src) {
    // Copying within one image: take the source out first so that overlapping rectangles
    // read the picture as it was before the blit.
    Image part(srcRect.right - srcRect.left, srcRect.bottom - srcRect.top);
    CopyRect(part, PixelRect{0, 0, part.width, part.height}, src, srcRect, std::nullopt, nullptr);
    return BlitWith(dst, dstRect, part, PixelRect{0, 0, part.width, part.height}, key, nullptr);
  }
  bool sameSize = dstRect.right - dstRect.left == srcRect.right - srcRect.left &&
                  dstRect.bottom - dstRect.top == srcRect.bottom - srcRect.top;
  if (sameSize) {
    CopyRect(dst, dstRect, src, srcRect, key, runs);
  } else {
    // A stretched row's opaque pixels are not copied by runs: with runs of other lengths on
    // every row the loops mispredict more than the key's blend costs on the ball's rows.
    StretchRect(dst, dstRect, src, srcRect, key);
  }
  return true;
}

}  // namespace

OpaqueRuns::OpaqueRuns(const Image& picture, Pixel key)
    : width_(picture.width), height_(picture.height), key_(key) {
  // A picture whose store is short is never blitted, so it needs no runs; these fit no picture.
  if (!ImageIsWhole(picture)) width_ = height_ = -1;
  rowStart_.push_back(0);
  for (int y = 0; y < height_; ++y) {
    const Pixel* row = picture.Row(y);
    std::int32_t x = 0;
    while (x < width_) {
      while (x < width_ && row[x] == key) ++x;
      if (x == width_) break;
      const std::int32_t begin = x;
      while (x < width_ && row[x] != key) ++x;
      runs_.push_back(Run{begin, x});
    }
    rowStart_.push_back(runs_.size());
  }
}

bool OpaqueRuns::Covers(const PixelRect& rect) const {
  for (int y = rect.top; y < rect.bottom; ++y) {
    const std::span<const Run> row = Row(y);
    const bool covered = std::any_of(row.begin(), row.end(), [&](const Run& run) {
      return run.begin <= rect.left && run.end >= rect.right;
    });
    if (!covered) return false;
  }
  return true;
}

bool RectInside(const PixelRect& rect, const Image& img) {
  return rect.left < rect.right && rect.top < rect.bottom && rect.left >= 0 && rect.top >= 0 &&
         rect.right <= img.width && rect.bottom <= img.height && ImageIsWhole(img);
}

bool Blit(Image& dst, const PixelRect& dstRect, const Image& src, const PixelRect& srcRect,
          std::optional<Pixel> key) {
  return BlitWith(dst, dstRect, src, srcRect, key, nullptr);
}

bool Blit(Image& dst, const PixelRect& dstRect, const Image& src, const PixelRect& srcRect,
          const OpaqueRuns& srcRuns) {
  return BlitWith(dst, dstRect, src, srcRect, srcRuns.key(), srcRuns.Fits(src) ? &srcRuns : nullptr);
}

bool Fill(Image& dst, const PixelRect& rect, Pixel color) {
  if (!RectInside(rect, dst)) return false;
  if (rect.left == 0 && rect.right == dst.width) {
    // Whole rows are one contiguous stretch of pixels.
    FillPixels(dst.Row(rect.top), static_cast<std::size_t>(rect.bottom - rect.top) * dst.width, color);
    return true;
  }
  for (int y = rect.top; y < rect.bottom; ++y) {
    FillPixels(dst.Row(y) + rect.left, static_cast<std::size_t>(rect.right - rect.left), color);
  }
  return true;
}

Image ScaleNearest(const Image& src, int width, int height) {
  if (width < 0 || height < 0) {
    throw Failure("cannot scale to " + std::to_string(width) + "x" + std::to_string(height));
  }
  Image scaled(width, height);
  if (width > 0 && height > 0) {
    Blit(scaled, PixelRect{0, 0, width, height}, src, PixelRect{0, 0, src.width, src.height}, std::nullopt);
  }
  return scaled;
}

}  // namespace stackel
