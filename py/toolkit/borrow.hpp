#pragma once

#include <Python.h>

#include <cstdint>
#include <utility>

#include "py/toolkit/errors.hpp"

namespace tavro::py {

// Per-object borrow state. The interpreter lock serialises calls, but a call
// can re-enter Python (an argument's __index__, a callback) and come back to
// the same object; the flag turns such overlap into a RuntimeError instead
// of letting one call see another's half-done change.
class BorrowFlag {
 public:
  bool try_share() noexcept {
    if (state_ == kExclusive) {
      return false;
    }
    ++state_;
    return true;
  }
  bool try_take() noexcept {
    if (state_ != 0) {
      return false;
    }
    state_ = kExclusive;
    return true;
  }
  void release_shared() noexcept { --state_; }
  void release_exclusive() noexcept { state_ = 0; }

 private:
  static constexpr std::int32_t kExclusive = -1;
  std::int32_t state_ = 0;  // 0 free, > 0 readers, -1 one writer
};

[[noreturn]] inline void raise_already_mutably_borrowed() {
  raise(PyExc_RuntimeError, "Already mutably borrowed");
}
[[noreturn]] inline void raise_already_borrowed() { raise(PyExc_RuntimeError, "Already borrowed"); }

// A shared (reading) borrow of `T` inside a Python object, held for a scope.
template <class T>
class SharedBorrow {
 public:
  SharedBorrow(BorrowFlag& flag, const T& value) : flag_(&flag), value_(&value) {
    if (!flag.try_share()) {
      raise_already_mutably_borrowed();
    }
  }
  SharedBorrow(SharedBorrow&& other) noexcept
      : flag_(std::exchange(other.flag_, nullptr)), value_(other.value_) {}
  SharedBorrow& operator=(SharedBorrow&&) = delete;
  ~SharedBorrow() {
    if (flag_) flag_->release_shared();
  }

  const T& get() const noexcept { return *value_; }

 private:
  BorrowFlag* flag_;
  const T* value_;
};

// An exclusive (changing) borrow of `T` inside a Python object.
template <class T>
class ExclusiveBorrow {
 public:
  ExclusiveBorrow(BorrowFlag& flag, T& value) : flag_(&flag), value_(&value) {
    if (!flag.try_take()) {
      raise_already_borrowed();
    }
  }
  ExclusiveBorrow(ExclusiveBorrow&& other) noexcept
      : flag_(std::exchange(other.flag_, nullptr)), value_(other.value_) {}
  ExclusiveBorrow& operator=(ExclusiveBorrow&&) = delete;
  ~ExclusiveBorrow() {
    if (flag_) flag_->release_exclusive();
  }

  T& get() const noexcept { return *value_; }

 private:
  BorrowFlag* flag_;
  T* value_;
};

}  // namespace tavro::py
