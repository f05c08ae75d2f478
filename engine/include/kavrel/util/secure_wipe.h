// Overwriting memory that held a secret (a password, a connection string
// that carries one) before it is given back, so that no freed block keeps
// it for whoever allocates the memory next or reads the process's memory.
//
// A plain fill before the memory is freed is a dead store that compilers
// may drop; SecureWipe is not. The string forms wipe the whole capacity,
// not just the characters in use: what a string held before it shrank is
// still in its buffer.
#ifndef KAVREL_UTIL_SECURE_WIPE_H
#define KAVREL_UTIL_SECURE_WIPE_H

#include <cstddef>
#include <string>
#include <vector>

namespace kavrel {

// Zeroes size bytes at p; never optimised away. Null or 0 does nothing.
void SecureWipe(void* p, std::size_t size) noexcept;

// Zeroes a string's whole buffer and leaves it empty; its buffer stays
// allocated (the string frees it later, wiped).
template <class Char>
void SecureWipe(std::basic_string<Char>& s) noexcept {
  // Up to the capacity: resizing within it neither allocates nor throws.
  s.resize(s.capacity());
  SecureWipe(s.data(), s.size() * sizeof(Char));
  s.clear();
}

template <class Char>
void SecureWipe(std::vector<std::basic_string<Char>>& list) noexcept {
  for (auto& s : list) SecureWipe(s);
}

// Wipes its string (or list of strings) when it goes out of scope, also
// when an exception leaves the scope.
namespace detail {
template <class T>
class WipeOnExit {
 public:
  explicit WipeOnExit(T& value) noexcept : value_(value) {}
  ~WipeOnExit() { SecureWipe(value_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  T& value_;
};
}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_UTIL_SECURE_WIPE_H
