// Art made for the tests of tall pieces: more rows than the screen, each
// telling its number, so that a row kept above the screen names itself.
#pragma once

#include <string>

// Rows "row 1" to "row N" in eight colours, the last without a line end, so
// that N - 25 rows scroll off the top. It ends with the cursor on a black
// blank, where the viewer's cursor cannot be seen.
inline std::string TallArt(int rows) {
  std::string art = "\x1b[2J";
  for (int row = 1; row <= rows; ++row) {
    art += "\x1b[0;" + std::to_string(row % 2) + ";3" + std::to_string(row % 8) + ";4" + std::to_string((row / 8) % 8) +
           "mrow " + std::to_string(row) + " \xDB\xDB\xB1\xC4\xC4";
    if (row < rows) art += "\x1b[0m\r\n";
  }
  return art + "\x1b[0;30;40m \x1b[D";
}
