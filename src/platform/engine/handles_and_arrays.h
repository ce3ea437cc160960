// Handles and arrays as the program uses them: a handle that fails when used empty, and an
// array with bounds that fails on an index outside them and can be re-dimensioned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/checked_values.h"

namespace stackel {

// A reference to a platform object. Emptying it lets go of the object; the object ends once
// nobody else holds it. Any use of an empty handle is a failure.
template <typename T>
class Handle {
 public:
  Handle() = default;
  Handle(std::shared_ptr<T> object) : object_(std::move(object)) {}  // NOLINT

  T* operator->() const { return &Get(); }
  T& operator*() const { return Get(); }
  T& Get() const {
    if (!object_) throw Failure("an empty handle was used");
    return *object_;
  }
  const std::shared_ptr<T>& Shared() const { return object_; }
  bool Empty() const { return object_ == nullptr; }
  void Clear() { object_.reset(); }

 private:
  std::shared_ptr<T> object_;
};

// An array indexed from 0 to its upper bound.
template <typename T>
class Array {
 public:
  // Re-dimensions to 0..upper with every element fresh; the old elements are let go from
  // the first to the last (a vector's clear leaves that order to the standard library).
  void ReDim(std::int64_t upper) {
    for (T& item : items_) item = T{};
    items_.clear();
    items_.resize(static_cast<std::size_t>(upper + 1));
  }
  std::int64_t UBound() const { return static_cast<std::int64_t>(items_.size()) - 1; }
  std::int64_t Size() const { return static_cast<std::int64_t>(items_.size()); }

  T& operator()(std::int64_t index) {
    if (index < 0 || index >= Size()) {
      throw Failure("index " + std::to_string(index) + " is outside 0.." + std::to_string(UBound()));
    }
    return items_[static_cast<std::size_t>(index)];
  }
  const T& operator()(std::int64_t index) const { return const_cast<Array&>(*this)(index); }
  template <typename R, std::int64_t Lo, std::int64_t Hi>
  T& operator()(Checked<R, Lo, Hi> index) {
    return (*this)(index.value());
  }

 private:
  std::vector<T> items_;
};

// An array of fixed size, as for the members declared with their bounds (Flash(0 To 1)).
template <typename T, std::int64_t N>
class FixedArray {
 public:
  T& operator()(std::int64_t index) {
    if (index < 0 || index >= N) {
      throw Failure("index " + std::to_string(index) + " is outside 0.." + std::to_string(N - 1));
    }
    return items_[static_cast<std::size_t>(index)];
  }
  const T& operator()(std::int64_t index) const { return const_cast<FixedArray&>(*this)(index); }

 private:
  T items_[N]{};
};

}  // namespace stackel
