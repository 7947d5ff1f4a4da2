// A drawing surface for the pack's art: cells of a CP437 character and a
// colour, turned into an ANSI stream the way an art editor saves one.
#pragma once

#include <cstdint>
#include <initializer_list>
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

// Shading: a ramp is a run of cells from dark to light, each a blend of a
// foreground over a background by the density of its block glyph.
using Ramp = std::vector<Cell>;
// Builds the ramp through the colours given, dark to light: between a dark
// colour and the next, the lighter one's light, medium and dark shades over
// it; from a bright colour down to a dark one, the bright one thinning out
// over the dark. Two bright colours in a row meet without steps, since a
// background cannot be bright.
Ramp MakeRamp(std::initializer_list<uint8_t> colours);
// The ramp's cell for a brightness 0-1 at this place, dithered in a 4x4
// pattern so that neighbouring steps mix instead of forming bands.
const Cell& RampCell(const Ramp& ramp, double brightness, int column, int row, double dither = 1.0);
void Shade(Canvas& canvas, int column, int row, const Ramp& ramp, double brightness, double dither = 1.0);

// Two pixels per cell, one above the other, drawn with the half blocks. A
// pixel is a colour 0-15 or kClear, which keeps the canvas cell. Where two
// bright colours share a cell the lower one is darkened, since a
// background cannot be bright.
inline constexpr int kClear = -1;
class Pixels {
 public:
  Pixels(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  void Set(int x, int y, int colour);  // 0-based; outside is ignored
  int Get(int x, int y) const;
  // A small picture drawn by hand: one text per pixel row, each character
  // a colour in hexadecimal (0-9, a-f) or '.' for clear.
  void Sprite(int x, int y, std::initializer_list<std::string_view> rows);
  // Onto the canvas with pixel (0, 0) at the top half of the cell (column, row).
  void DrawOnto(Canvas& canvas, int column, int row) const;

 private:
  int width_, height_;
  std::vector<int> pixels_;
};

// Lettering from a 5x7 dot font, each dot `dotWidth` cells wide and one
// cell high, shaded as raised letters lit from the top left: bright top
// and left edges, dark bottom and right ones, a gradient from top to
// bottom, and a shadow cast down and right. Letters are A-Z, a few
// lower-case ones (i), digits and - . ! ' and space.
int LetteringWidth(std::string_view text, int dotWidth);
void Lettering(Canvas& canvas, int column, int row, std::string_view text, const Ramp& ramp, int dotWidth,
               uint8_t shadowColour = 8);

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
