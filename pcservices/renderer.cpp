#include "pcservices/renderer.h"

#include <cmath>
#include <cstring>

#include "pcservices/text_console.h"
#include "pcservices/vga_font_data.h"
#include "pcservices/vga_services.h"

namespace {

// The font file is a PSF (version 1 or 2) as the console-data package ships
// it; its first 256 glyphs are in code page 437 order.
struct VgaFont {
  uint8_t glyphs[256][kCellHeight];
  bool loaded = false;
};

VgaFont Font;

uint32_t ReadLittle32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void LoadFont() {
  if (Font.loaded) return;
  std::memset(Font.glyphs, 0, sizeof Font.glyphs);
  const uint8_t* psf = kVgaFontPsf;
  size_t size = kVgaFontPsfSize;
  size_t headerSize = 0, glyphBytes = 0, height = 0, count = 0;
  if (size >= 4 && psf[0] == 0x36 && psf[1] == 0x04) {
    headerSize = 4;
    height = glyphBytes = psf[3];
    count = (psf[2] & 1) ? 512 : 256;
  } else if (size >= 32 && ReadLittle32(psf) == 0x864AB572u) {
    headerSize = ReadLittle32(psf + 8);
    count = ReadLittle32(psf + 16);
    glyphBytes = ReadLittle32(psf + 20);
    height = ReadLittle32(psf + 24);
  }
  if (height == kCellHeight && count >= 256 && headerSize + 256 * glyphBytes <= size)
    for (int c = 0; c < 256; ++c)
      std::memcpy(Font.glyphs[c], psf + headerSize + c * glyphBytes, kCellHeight);
  Font.loaded = true;
}

void RenderText(int64_t frame, const RenderOptions& options, Picture& picture) {
  LoadFont();
  const int dots = options.textDotWidth == 8 ? 8 : 9;
  picture.width = kScreenColumns * dots;
  picture.height = kScreenRows * kCellHeight;
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  const uint8_t* cells = TextCells();
  const uint8_t* dac = DacEntries();
  uint32_t colours[16];
  for (int c = 0; c < 16; ++c) colours[c] = DacColour(dac, kTextColourDacIndex[c]);
  const bool blinkShown = TextBlinkShown(frame);
  const bool cursorPhaseOn = CursorBlinkOn(frame);

  BiosCursor cursor = BiosCursorPosition();
  const bool cursorDrawn = HardwareCursorShown() && cursorPhaseOn && cursor.x >= 0 &&
                           cursor.x < kScreenColumns && cursor.y >= 0 && cursor.y < kScreenRows;
  const int cursorStart = CrtcRegister(kCrtcCursorStart) & 0x1F;
  const int cursorEnd = CrtcRegister(kCrtcCursorEnd) & 0x1F;

  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const uint8_t ch = cells[(row * kScreenColumns + column) * 2];
      const uint8_t attribute = cells[(row * kScreenColumns + column) * 2 + 1];
      const uint32_t foreground = colours[attribute & 15];
      const uint32_t background = colours[(attribute >> 4) & 7];
      const bool glyphShown = (attribute & 0x80) == 0 || blinkShown;
      const bool lineGraphics = ch >= 0xC0 && ch <= 0xDF;
      const bool cursorHere = cursorDrawn && cursor.x == column && cursor.y == row;
      for (int line = 0; line < kCellHeight; ++line) {
        uint32_t* out = &picture.pixels[static_cast<size_t>(row * kCellHeight + line) * picture.width + column * dots];
        uint8_t bits = glyphShown ? Font.glyphs[ch][line] : 0;
        if (cursorHere && line >= cursorStart && line <= cursorEnd) bits = 0xFF;
        for (int dot = 0; dot < 8; ++dot) out[dot] = (bits & (0x80 >> dot)) ? foreground : background;
        if (dots == 9) {
          bool ninthOn = (cursorHere && line >= cursorStart && line <= cursorEnd) || (lineGraphics && (bits & 1));
          out[8] = ninthOn ? foreground : background;
        }
      }
    }
  }
}

void RenderMode13h(Picture& picture) {
  picture.width = kFrameBufferWidth;
  picture.height = kFrameBufferHeight;
  picture.pixels.resize(static_cast<size_t>(kFrameBufferSize));
  const uint8_t* dac = DacEntries();
  uint32_t colours[kPaletteEntries];
  for (int i = 0; i < kPaletteEntries; ++i) colours[i] = DacColour(dac, i);
  const uint8_t* pixels = FrameBuffer();
  for (int i = 0; i < kFrameBufferSize; ++i) picture.pixels[static_cast<size_t>(i)] = colours[pixels[i]];
}

}  // namespace

int64_t FrameNumberAt(int64_t machineTimeNs) {
  return static_cast<int64_t>(std::floor(static_cast<double>(machineTimeNs) * kVgaRefreshHz / 1e9));
}

int64_t FrameStartNs(int64_t frameNumber) {
  auto start = static_cast<int64_t>(std::ceil(static_cast<double>(frameNumber) * 1e9 / kVgaRefreshHz));
  while (FrameNumberAt(start) < frameNumber) ++start;
  return start;
}

bool AnyTextCellBlinks() {
  const uint8_t* cells = TextCells();
  for (int i = 1; i < kTextScreenBytes; i += 2)
    if ((cells[i] & 0x80) != 0) return true;
  return false;
}

void RenderMachine(int64_t frameNumber, const RenderOptions& options, Picture& picture) {
  if (CurrentVideoMode() == kVideoMode13h)
    RenderMode13h(picture);
  else
    RenderText(frameNumber, options, picture);
}

const uint8_t* VgaFontGlyph(uint8_t code) {
  LoadFont();
  return Font.glyphs[code];
}
