// A 16-bit number for each living object of a class, by which it is found again: the many small objects that refer to
// one of them keep two bytes instead of a pointer. A class derives from Numbered<Itself>.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

namespace ko {

template <class T>
class Numbered {
 public:
  using Number = uint16_t;
  // The number of none, which no object gets.
  static constexpr Number kNone = UINT16_MAX;
  static constexpr size_t kMostLiving = kNone;

  Numbered(const Numbered&) = delete;
  Numbered& operator=(const Numbered&) = delete;

  Number number() const { return number_; }
  // Only for the number of an object that lives.
  static T& WithNumber(Number number) { return static_cast<T&>(*living_[number]); }

 protected:
  // Throws std::bad_alloc when kMostLiving objects live already.
  Numbered() {
    const std::lock_guard lock(Numbering());
    for (size_t tried = 0; next_ == kNone || living_[next_]; ++next_) {
      if (++tried > kMostLiving) throw std::bad_alloc();
    }
    number_ = next_++;
    living_[number_] = this;
  }

  ~Numbered() {
    const std::lock_guard lock(Numbering());
    living_[number_] = nullptr;
  }

 private:
  // Guards the choice of a free number. A slot changes only while nothing can look it up.
  static std::mutex& Numbering() {
    static std::mutex mutex;
    return mutex;
  }

  static inline std::array<Numbered*, size_t{kNone} + 1> living_{};
  static inline Number next_ = 0;

  Number number_;
};

}  // namespace ko
