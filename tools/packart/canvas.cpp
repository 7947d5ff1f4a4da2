#include "tools/packart/canvas.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace packart {

namespace {

// The ANSI colour digit of each console colour 0-7.
constexpr int kAnsiDigitOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsEmpty(const Cell& cell) { return cell.ch == ' ' && cell.bg == 0 && !cell.blink; }

// Bytes that would act instead of showing: control characters, Ctrl-Z, ESC.
bool Drawable(uint8_t ch) { return !(ch >= 7 && ch <= 13) && ch != 26 && ch != 27; }

}  // namespace

Canvas::Canvas(int columns, int rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

const Cell& Canvas::At(int column, int row) const { return cells_[(row - 1) * columns_ + column - 1]; }
Cell& Canvas::At(int column, int row) { return cells_[(row - 1) * columns_ + column - 1]; }

void Canvas::Put(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg, bool blink) {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) return;
  if (!Drawable(ch)) {
    std::fprintf(stderr, "packart: character %d cannot be drawn\n", ch);
    std::exit(1);
  }
  At(column, row) = Cell{ch, fg, bg, blink};
}

void Canvas::Text(int column, int row, std::string_view text, uint8_t fg, uint8_t bg, bool blink) {
  for (size_t i = 0; i < text.size(); ++i)
    Put(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), fg, bg, blink);
}

void Canvas::Fill(int left, int top, int right, int bottom, uint8_t ch, uint8_t fg, uint8_t bg) {
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) Put(column, row, ch, fg, bg);
}

void Canvas::Box(int left, int top, int right, int bottom, uint8_t fg, uint8_t bg, bool doubleLines) {
  const uint8_t horizontal = doubleLines ? 205 : 196, vertical = doubleLines ? 186 : 179;
  for (int column = left + 1; column < right; ++column) {
    Put(column, top, horizontal, fg, bg);
    Put(column, bottom, horizontal, fg, bg);
  }
  for (int row = top + 1; row < bottom; ++row) {
    Put(left, row, vertical, fg, bg);
    Put(right, row, vertical, fg, bg);
  }
  Put(left, top, doubleLines ? 201 : 218, fg, bg);
  Put(right, top, doubleLines ? 187 : 191, fg, bg);
  Put(left, bottom, doubleLines ? 200 : 192, fg, bg);
  Put(right, bottom, doubleLines ? 188 : 217, fg, bg);
}

// Code 0 resets everything, so the result does not depend on what came
// before; bold and blink are ORed in when the next character is shown.
std::string ColourSequence(uint8_t fg, uint8_t bg, bool blink) {
  std::string sequence = "\x1b[0";
  if (fg & 8) sequence += ";1";
  if (blink) sequence += ";5";
  if ((fg & 7) != 7) sequence += ";3" + std::to_string(kAnsiDigitOf[fg & 7]);
  if (bg != 0) sequence += ";4" + std::to_string(kAnsiDigitOf[bg & 7]);
  return sequence + "m";
}

std::string MoveTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string Encode(const Canvas& canvas) {
  std::string out = ColourSequence(7, 0, false);
  Cell colour;  // what the interpreter holds now
  for (int row = 1; row <= canvas.rows(); ++row) {
    int last = 0;
    for (int column = 1; column <= canvas.columns(); ++column)
      if (!IsEmpty(canvas.At(column, row))) last = column;
    for (int column = 1; column <= last;) {
      int run = 0;
      while (column + run <= last && IsEmpty(canvas.At(column + run, row))) ++run;
      if (run >= 4) {
        out += "\x1b[" + std::to_string(run) + "C";
        column += run;
        continue;
      }
      const Cell& cell = canvas.At(column, row);
      const bool blank = cell.ch == ' ' && !cell.blink;
      // A blank shows only its background, whatever foreground it has.
      if (cell.bg != colour.bg || cell.blink != colour.blink || (!blank && cell.fg != colour.fg)) {
        out += ColourSequence(cell.fg, cell.bg, cell.blink);
        colour = cell;
      }
      out += static_cast<char>(cell.ch);
      ++column;
    }
    const bool lastRow = row == canvas.rows();
    if (lastRow && last == canvas.columns()) {
      std::fprintf(stderr, "packart: the last cell of the last row would scroll the screen\n");
      std::exit(1);
    }
    if (last < canvas.columns() && !lastRow) out += "\r\n";
  }
  return out + ColourSequence(7, 0, false);
}

namespace {

// Five rows per letter, '#' a full block.
const std::map<char, std::vector<std::string>>& Font() {
  static const std::map<char, std::vector<std::string>> font = {
      {'A', {" ### ", "#   #", "#####", "#   #", "#   #"}},
      {'C', {" ####", "#    ", "#    ", "#    ", " ####"}},
      {'E', {"#####", "#    ", "#### ", "#    ", "#####"}},
      {'G', {" ####", "#    ", "#  ##", "#   #", " ####"}},
      {'H', {"#   #", "#   #", "#####", "#   #", "#   #"}},
      {'I', {"###", " # ", " # ", " # ", "###"}},
      {'i', {"#", " ", "#", "#", "#"}},
      {'K', {"#   #", "#  # ", "###  ", "#  # ", "#   #"}},
      {'L', {"#    ", "#    ", "#    ", "#    ", "#####"}},
      {'P', {"#### ", "#   #", "#### ", "#    ", "#    "}},
      {'R', {"#### ", "#   #", "#### ", "#  # ", "#   #"}},
      {'S', {" ####", "#    ", " ### ", "    #", "#### "}},
      {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'V', {"#   #", "#   #", "#   #", " # # ", "  #  "}},
      {'X', {"#   #", " # # ", "  #  ", " # # ", "#   #"}},
      {' ', {"  ", "  ", "  ", "  ", "  "}},
  };
  return font;
}

}  // namespace

int BigTextWidth(std::string_view text, int scale) {
  int width = 0;
  for (char c : text) width += (static_cast<int>(Font().at(c)[0].size()) + 1) * scale;
  return width - scale;
}

void BigText(Canvas& canvas, int column, int row, std::string_view text, const uint8_t rowColours[5], int scale,
             uint8_t bg) {
  // Shadows first, one cell down and right, so that the letters cover them.
  for (int pass = 0; pass < 2; ++pass) {
    int left = column;
    for (char c : text) {
      const std::vector<std::string>& glyph = Font().at(c);
      for (int line = 0; line < 5; ++line)
        for (size_t x = 0; x < glyph[line].size(); ++x) {
          if (glyph[line][x] != '#') continue;
          for (int dot = 0; dot < scale; ++dot) {
            const int cx = left + static_cast<int>(x) * scale + dot;
            if (pass == 0)
              canvas.Put(cx + 1, row + line + 1, kLight, 8, bg);
            else
              canvas.Put(cx, row + line, kFull, rowColours[line], bg);
          }
        }
      left += (static_cast<int>(glyph[0].size()) + 1) * scale;
    }
  }
}

}  // namespace packart
