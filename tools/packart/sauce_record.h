// The record that art editors put behind a piece's Ctrl-Z: title, author,
// group, date and the picture's size, read by art viewers and catalogue
// tools. The viewer itself stops at the Ctrl-Z and never shows it.
#pragma once

#include <string>
#include <vector>

namespace packart {

struct SauceFields {
  std::string title;   // up to 35 characters
  std::string author;  // up to 20
  std::string group;   // up to 20
  std::string date;    // CCYYMMDD
  int columns = 80;
  int rows = 25;
  bool iceColours = false;  // attribute bit 7 is a bright background, not blinking
  std::vector<std::string> comments;  // up to 64 characters each
};

// The bytes that follow the art: the Ctrl-Z, the comment block when there
// are comments, and the 128-byte record, which counts `artBytes` as the
// size of the art before the Ctrl-Z.
std::string SauceRecord(const SauceFields& fields, size_t artBytes);

}  // namespace packart
