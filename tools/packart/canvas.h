// A drawing surface for the pack's art: cells of a CP437 character and a
// colour, turned into an ANSI stream the way an art editor saves one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace packart {

// CP437 glyphs the art uses.
inline constexpr uint8_t kLight = 176, kMedium = 177, kDark = 178, kFull = 219;
inline constexpr uint8_t kUpperHalf = 223, kLowerHalf = 220, kLeftHalf = 221, kRightHalf = 222;
inline constexpr uint8_t kMiddleDot = 250, kBullet = 249, kAlmostEqual = 247, kSun = 15;

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;  // 0-15
  uint8_t bg = 0;  // 0-7
  bool blink = false;
};

class Canvas {
 public:
  Canvas(int columns, int rows);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // 1-based; cells outside are ignored.
  void Put(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg = 0, bool blink = false);
  void Text(int column, int row, std::string_view text, uint8_t fg, uint8_t bg = 0, bool blink = false);
  void Fill(int left, int top, int right, int bottom, uint8_t ch, uint8_t fg, uint8_t bg = 0);
  // A frame of double (or single) lines.
  void Box(int left, int top, int right, int bottom, uint8_t fg, uint8_t bg, bool doubleLines);
  const Cell& At(int column, int row) const;
  Cell& At(int column, int row);

 private:
  int columns_, rows_;
  std::vector<Cell> cells_;
};

// The select-graphic-rendition sequence that gives exactly this colour,
// from any state of the interpreter.
std::string ColourSequence(uint8_t fg, uint8_t bg, bool blink);
std::string MoveTo(int column, int row);

// Row by row: a colour sequence where the colour changes, runs of empty
// cells as cursor-forward runs, CR LF after a row that ends early, a wrap
// after a full row. The last row gets no line end, so a 25-row canvas never
// scrolls; a taller one scrolls as it is drawn.
std::string Encode(const Canvas& canvas);

// Big letters, five rows high, each dot `scale` cells wide, with a shadow.
int BigTextWidth(std::string_view text, int scale);
void BigText(Canvas& canvas, int column, int row, std::string_view text, const uint8_t rowColours[5], int scale,
             uint8_t bg = 0);

// A fixed-seed generator so that the art comes out the same every time.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed) {}
  int Roll(int sides) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(sides));
  }

 private:
  uint32_t state_;
};

}  // namespace packart
