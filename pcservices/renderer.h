// The one renderer: turns the state of the emulated VGA into pixels as the
// card does, for every frontend and for screenshots alike.
//
// Text mode: 9-dot (or 8-dot) cells of 16 scan lines, each attribute colour
// through the attribute controller's palette to the DAC, bit 7 blinking the
// character (16 frames shown, 16 hidden), the hardware cursor on the scan
// lines of the CRTC's cursor registers blinking every 8 frames, and the
// line-graphics rule: codes 0xC0-0xDF repeat their eighth column in the
// ninth. Mode 0x13: 320x200 through the DAC.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr double kVgaRefreshHz = 70.086;  // 28.322 MHz / (900 x 449)
inline constexpr int kCellHeight = 16;

struct RenderOptions {
  int textDotWidth = 9;  // 9 or 8
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major
};

inline constexpr int kTextBlinkFrames = 16;   // blinking characters: 16 frames shown, 16 hidden
inline constexpr int kCursorBlinkFrames = 8;  // the hardware cursor: 8 on, 8 off

// The frame number at a machine time, counted at the VGA's refresh rate,
// and the first machine time of a frame.
int64_t FrameNumberAt(int64_t machineTimeNs);
int64_t FrameStartNs(int64_t frameNumber);

// The blink phases of a frame.
inline bool TextBlinkShown(int64_t frameNumber) { return (frameNumber / kTextBlinkFrames) % 2 == 0; }
inline bool CursorBlinkOn(int64_t frameNumber) { return (frameNumber / kCursorBlinkFrames) % 2 == 0; }
// Whether any cell of the text screen has its blink bit set.
bool AnyTextCellBlinks();

// Renders the machine as it stands, with blink phases of the given frame.
void RenderMachine(int64_t frameNumber, const RenderOptions& options, Picture& picture);

// A 6-bit DAC intensity as an 8-bit one: (v * 255 + 31) / 63.
inline uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }
// A DAC entry (three 6-bit values at dac + index * 3) as 0x00RRGGBB.
inline uint32_t DacColour(const uint8_t* dac, int index) {
  return (static_cast<uint32_t>(DacTo8Bit(dac[index * 3])) << 16) |
         (static_cast<uint32_t>(DacTo8Bit(dac[index * 3 + 1])) << 8) | DacTo8Bit(dac[index * 3 + 2]);
}

// The 8x16 glyphs of the VGA font, 16 bytes per character code.
const uint8_t* VgaFontGlyph(uint8_t code);
