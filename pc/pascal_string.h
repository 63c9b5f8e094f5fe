// Length-limited strings of the run-time library: storing a longer text keeps its first N
// characters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

template <size_t N>
class PString {
 public:
  PString() = default;
  PString(std::string_view text) { Assign(text); }  // NOLINT: implicit like the language's strings
  PString(const char* text) : PString(std::string_view(text)) {}

  PString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  PString& operator=(const char* text) { return *this = std::string_view(text); }

  static constexpr size_t kMaxLength = N;
  size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  char operator[](size_t i) const { return data_[i]; }
  std::string_view View() const { return {data_, length_}; }
  std::string Str() const { return std::string(View()); }
  operator std::string_view() const { return View(); }  // NOLINT

  // Appends one character; ignored when the string is full.
  void Append(char c) {
    if (length_ < N) data_[length_++] = c;
  }
  // Removes the last character, if any.
  void DropLast() {
    if (length_ > 0) --length_;
  }

  template <size_t M>
  bool operator==(const PString<M>& other) const {
    return View() == other.View();
  }
  bool operator==(std::string_view other) const { return View() == other; }

 private:
  void Assign(std::string_view text) {
    length_ = std::min(text.size(), N);
    std::copy_n(text.data(), length_, data_);
  }
  char data_[N > 0 ? N : 1] = {};
  size_t length_ = 0;
};
