// The renderer: VGA text cells with the ninth-column rule, blinking, the
// hardware cursor, colours through the DAC, and mode 0x13.
#include <gtest/gtest.h>

#include "pcservices/renderer.h"
#include "pcservices/text_console.h"
#include "pcservices/vga_services.h"
#include "tests/support/test_machine.h"

namespace {

class RendererTest : public MachineTest {
 protected:
  Picture Render(int64_t frame = 0, int dots = 9) {
    Picture picture;
    RenderMachine(frame, RenderOptions{dots}, picture);
    return picture;
  }
  static uint32_t At(const Picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y) * p.width + x]; }
  // The 9 dots of one scan line of a cell, '#' for foreground.
  static std::string Dots(const Picture& p, int column, int row, int line, uint32_t foreground) {
    std::string dots;
    for (int x = 0; x < 9; ++x) dots += At(p, (column - 1) * 9 + x, (row - 1) * 16 + line) == foreground ? '#' : '.';
    return dots;
  }
};

constexpr uint32_t kLightGrey = 0xAAAAAA;
constexpr uint32_t kWhite = 0xFFFFFF;

TEST_F(RendererTest, TextModeIs720By400WithTheNinthColumnRule) {
  HideHardwareCursor();
  WriteTextCell(1, 1, 0xC4, 0x07);  // horizontal line: line graphics
  WriteTextCell(2, 1, 0xDB, 0x07);  // full block: line graphics
  WriteTextCell(3, 1, 0xB0, 0x07);  // light shade: not line graphics
  WriteTextCell(4, 1, 'A', 0x0F);
  Picture p = Render();
  ASSERT_EQ(p.width, 720);
  ASSERT_EQ(p.height, 400);
  // The glyph rows of the VGA font: 0xC4 is a line on scan line 7, 0xDB
  // fills every line, 'A' is closed at scan line 7.
  EXPECT_EQ(Dots(p, 1, 1, 7, kLightGrey), "#########");
  EXPECT_EQ(Dots(p, 1, 1, 0, kLightGrey), ".........");
  EXPECT_EQ(Dots(p, 2, 1, 0, kLightGrey), "#########");
  EXPECT_EQ(Dots(p, 3, 1, 0, kLightGrey).substr(8), ".");
  EXPECT_EQ(Dots(p, 4, 1, 7, kWhite), "#######..");
  EXPECT_EQ(Dots(p, 4, 1, 2, kWhite), "...#.....");
  Picture narrow = Render(0, 8);
  EXPECT_EQ(narrow.width, 640);
}

TEST_F(RendererTest, ColoursGoThroughTheAttributePaletteAndTheDac) {
  HideHardwareCursor();
  WriteTextCell(1, 1, ' ', 0x60);  // brown background: DAC entry 20
  WriteTextCell(2, 1, ' ', 0x10);
  Picture p = Render();
  EXPECT_EQ(At(p, 0, 0), 0xAA5500u);
  EXPECT_EQ(At(p, 9, 0), 0x0000AAu);
  WriteDac(1, 63, 0, 31);  // text colour 1 is DAC entry 1
  p = Render();
  EXPECT_EQ(At(p, 9, 0), 0xFF007Du);  // 31 becomes (31 * 255 + 31) / 63 = 125
}

TEST_F(RendererTest, BlinkingCellsShowSixteenFramesAndHideSixteen) {
  HideHardwareCursor();
  WriteTextCell(1, 1, 0xDB, 0x9E);
  for (int64_t frame : {0, 15, 32}) EXPECT_EQ(At(Render(frame), 0, 0), 0xFFFF55u) << frame;
  for (int64_t frame : {16, 31}) EXPECT_EQ(At(Render(frame), 0, 0), 0x0000AAu) << frame;
}

TEST_F(RendererTest, HardwareCursorCoversScanLinesThirteenAndFourteen) {
  WriteTextCell(5, 3, ' ', 0x0E);
  SetBiosCursorPosition(4, 2);
  Picture on = Render(0);
  for (int line = 0; line < 16; ++line) {
    const bool cursorLine = line == 13 || line == 14;
    EXPECT_EQ(At(on, 4 * 9 + 3, 2 * 16 + line), cursorLine ? 0xFFFF55u : 0u) << line;
  }
  EXPECT_EQ(At(Render(8), 4 * 9 + 3, 2 * 16 + 13), 0u);  // blinks every 8 frames
  HideHardwareCursor();
  EXPECT_EQ(At(Render(0), 4 * 9 + 3, 2 * 16 + 13), 0u);
}

TEST_F(RendererTest, Mode13hShowsTheFrameBufferThroughTheDac) {
  SetVideoMode(0x13);
  uint8_t pixel = 200;
  WriteFrameBuffer(319 + 199 * 320, &pixel, 1);
  WriteDac(200, 63, 32, 0);
  Picture p = Render();
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 200);
  EXPECT_EQ(At(p, 319, 199), 0xFF8200u);
  EXPECT_EQ(At(p, 0, 0), 0u);
}

TEST(RendererTiming, FramesCountAtTheVgaRefresh) {
  EXPECT_EQ(FrameNumberAt(0), 0);
  EXPECT_EQ(FrameNumberAt(1'000'000'000), 70);
  EXPECT_EQ(FrameNumberAt(14'300'000), 1);
  EXPECT_EQ(DacTo8Bit(63), 255);
  EXPECT_EQ(DacTo8Bit(0), 0);
  EXPECT_EQ(DacTo8Bit(21), 85);
  EXPECT_EQ(DacTo8Bit(42), 170);
}

// A picture drawn again in part equals the picture drawn whole, and every
// pixel that changed lies in the changes it gives.
TEST_F(RendererTest, DrawingOnlyTheChangesGivesThePictureDrawnWhole) {
  struct Case {
    const char* name;
    int64_t frameBefore, frame;
    void (*change)();
    bool drawnWhole;  // the box is the whole picture
  };
  const Case cases[] = {
      {"nothing", 0, 1, [] {}, false},
      {"a cell written", 0, 0, [] { WriteTextCell(30, 12, 'Z', 0x4E); }, false},
      {"the blink phase", 15, 16, [] {}, false},
      {"the cursor's blink phase", 7, 8, [] {}, false},
      {"the cursor moved", 0, 0, [] { SetBiosCursorPosition(70, 20); }, false},
      {"the cursor hidden", 0, 0, [] { HideHardwareCursor(); }, false},
      {"a colour of the palette", 0, 0, [] { WriteDac(7, 10, 20, 30); }, true},
      {"mode 0x13", 0, 0, [] { SetVideoMode(kVideoMode13h); }, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PowerOnAgain();
    WriteTextCell(5, 3, 'B', 0x8F);  // blinking
    WriteTextCell(30, 12, 'A', 0x1E);
    SetBiosCursorPosition(2, 7);
    ShowHardwareCursor();
    VgaSnapshot before, after;
    TakeVgaSnapshot(before);
    Picture picture = Render(test.frameBefore);
    const Picture old = picture;
    test.change();
    TakeVgaSnapshot(after);
    const PictureChanges changes =
        RenderSnapshotChanges(after, test.frame, before, test.frameBefore, RenderOptions{}, picture);
    const Picture whole = Render(test.frame);
    ASSERT_EQ(picture.width, whole.width);
    EXPECT_EQ(picture.pixels, whole.pixels);
    EXPECT_EQ(changes == PictureChanges::Whole(whole.width, whole.height), test.drawnWhole);
    if (old.width != whole.width) continue;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < whole.width; ++x)
        if (At(old, x, y) != At(whole, x, y)) {
          const PictureChanges::Span& span = changes.bands[static_cast<size_t>(y / kChangeBandHeight)];
          ASSERT_TRUE(x >= span.left && x < span.right) << x << "," << y;
        }
  }
}

}  // namespace
