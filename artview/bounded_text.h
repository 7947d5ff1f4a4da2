// The viewer's bounded text: a string of 8-bit characters with a maximum
// length (the catalogue's 13 and 60, the interpreter's 255). Storing a
// longer value keeps its first characters up to the maximum.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Plain data without initialisers, so that a zeroed heap block holds empty
// texts, as the catalogue's nodes are made.
template <size_t Limit>
struct BoundedText {
  static_assert(Limit <= 255, "the length is one byte");
  uint8_t length;
  char characters[Limit];

  std::string_view View() const { return {characters, length}; }
  void Clear() { length = 0; }
  void Assign(std::string_view value) {
    length = static_cast<uint8_t>(std::min(value.size(), Limit));
    std::copy_n(value.data(), length, characters);
  }
  void Append(char ch) {
    if (length < Limit) characters[length++] = ch;
  }
};
