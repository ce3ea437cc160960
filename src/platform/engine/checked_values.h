// The program's kinds of value: checked 16-bit, 32-bit and byte integers whose arithmetic
// fails when it leaves its range, the widening "number", and the end of the program. Their
// failures are the floor's Failure (platform/base/failure.h).
// Everything the program computes passes through these, so a value out of range is caught
// where it arises instead of wrapping silently.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "platform/base/failure.h"

namespace stackel {

// Thrown by ending the program; only Program::Run (src/program.h) catches it, so nothing
// that was running resumes.
struct ProgramEnd {
  int code;
};

// A number holds whole values here; 64 bits hold every tick count and difference the
// program forms, so its arithmetic never fails.
using Number = std::int64_t;

// Rounds to the nearest whole number, ties to even (2.5 gives 2, 3.5 gives 4).
inline double RoundHalfEven(double x) { return std::nearbyint(x); }

template <typename Rep, std::int64_t Min, std::int64_t Max>
class Checked {
 public:
  constexpr Checked() = default;
  constexpr Checked(std::int64_t v) : value_(Narrow(v)) {}  // NOLINT: literals read naturally

  constexpr std::int64_t value() const { return value_; }

  // Arithmetic stays in the kind: a result outside the range is a failure.
  friend constexpr Checked operator+(Checked a, Checked b) { return Checked(a.value() + b.value()); }
  friend constexpr Checked operator-(Checked a, Checked b) { return Checked(a.value() - b.value()); }
  friend constexpr Checked operator*(Checked a, Checked b) { return Checked(a.value() * b.value()); }
  friend constexpr Checked operator+(Checked a, std::int64_t b) { return Checked(a.value() + b); }
  friend constexpr Checked operator-(Checked a, std::int64_t b) { return Checked(a.value() - b); }
  constexpr Checked& operator+=(std::int64_t b) { return *this = *this + b; }
  constexpr Checked& operator-=(std::int64_t b) { return *this = *this - b; }
  constexpr Checked operator-() const { return Checked(-value_); }

  friend constexpr bool operator==(Checked a, Checked b) { return a.value_ == b.value_; }
  friend constexpr auto operator<=>(Checked a, Checked b) { return a.value_ <=> b.value_; }
  friend constexpr bool operator==(Checked a, std::int64_t b) { return a.value_ == b; }
  friend constexpr auto operator<=>(Checked a, std::int64_t b) { return a.value_ <=> b; }
  friend std::ostream& operator<<(std::ostream& out, Checked v) { return out << v.value(); }

 private:
  static constexpr Rep Narrow(std::int64_t v) {
    if (v < Min || v > Max) {
      throw Failure("overflow: " + std::to_string(v) + " is outside " + std::to_string(Min) + ".." +
                    std::to_string(Max));
    }
    return static_cast<Rep>(v);
  }
  Rep value_ = 0;
};

using Int16 = Checked<std::int16_t, -32768, 32767>;
using Int32 =
    Checked<std::int32_t, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()>;
using Byte = Checked<std::uint8_t, 0, 255>;
// A 16-bit flag: -1 set, 0 clear, tested against -1.
using Flag16 = Int16;
constexpr std::int64_t kSet = -1;
constexpr std::int64_t kClear = 0;

// Converts a computed value to a checked integer kind, rounding a value that is not whole to
// the nearest whole number, ties to even.
template <typename Kind>
Kind ToKind(double v) {
  double r = RoundHalfEven(v);
  if (!(r >= -9.2e18 && r <= 9.2e18)) throw Failure("overflow: value out of range");
  return Kind(static_cast<std::int64_t>(r));
}

}  // namespace stackel
