#include "pcservices/frontends/shots.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "pcservices/cp437.h"
#include "pcservices/machine.h"
#include "pcservices/text_console.h"
#include "pcservices/vga_services.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool WriteBytes(const std::string& path, const void* bytes, size_t count) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  return std::fwrite(bytes, 1, count, file.get()) == count;
}

// The row's text as UTF-8, trailing blanks dropped.
std::string RowText(int row) {
  const uint8_t* cells = TextCells();
  int last = kScreenColumns - 1;
  auto blank = [&](int column) {
    uint8_t ch = cells[(row * kScreenColumns + column) * 2];
    return ch == ' ' || ch == 0 || ch == 255;
  };
  while (last >= 0 && blank(last)) --last;
  std::string text;
  for (int column = 0; column <= last; ++column)
    AppendUtf8(text, Cp437ToUnicode(cells[(row * kScreenColumns + column) * 2]));
  return text;
}

uint32_t TextColourRgb(int colour) {
  return DacColour(DacEntries(), kTextColourDacIndex[colour & 15]);
}

std::string ColouredRowText(int row) {
  const uint8_t* cells = TextCells();
  int last = kScreenColumns - 1;
  auto blankCell = [&](int column) {
    uint8_t ch = cells[(row * kScreenColumns + column) * 2];
    uint8_t attribute = cells[(row * kScreenColumns + column) * 2 + 1];
    return (ch == ' ' || ch == 0 || ch == 255) && (attribute & 0x70) == 0;
  };
  while (last >= 0 && blankCell(last)) --last;
  std::string text;
  int previous = -1;
  char sgr[64];
  for (int column = 0; column <= last; ++column) {
    uint8_t ch = cells[(row * kScreenColumns + column) * 2];
    uint8_t attribute = cells[(row * kScreenColumns + column) * 2 + 1];
    if (attribute != previous) {
      uint32_t fg = TextColourRgb(attribute & 15);
      uint32_t bg = TextColourRgb((attribute >> 4) & 7);
      std::snprintf(sgr, sizeof sgr, "\x1b[0;%s38;2;%u;%u;%u;48;2;%u;%u;%um", (attribute & 0x80) ? "5;" : "",
                    fg >> 16, (fg >> 8) & 255, fg & 255, bg >> 16, (bg >> 8) & 255, bg & 255);
      text += sgr;
      previous = attribute;
    }
    AppendUtf8(text, Cp437ToUnicode(ch));
  }
  if (previous != -1) text += "\x1b[0m";
  return text;
}

}  // namespace

bool WritePng(const std::string& path, const Picture& picture) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      uint32_t pixel = picture.pixels[static_cast<size_t>(y) * picture.width + x];
      row[x * 3 + 0] = static_cast<png_byte>(pixel >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string ShotText() {
  BiosCursor cursor = BiosCursorPosition();
  char header[128];
  std::snprintf(header, sizeof header, "mode %d time %.3f cursor %d %d %s\n", CurrentVideoMode(),
                static_cast<double>(MachineTimeNs()) / 1e6, cursor.x + 1, cursor.y + 1,
                HardwareCursorShown() ? "shown" : "hidden");
  std::string text = header;
  if (CurrentVideoMode() != kVideoMode13h)
    for (int row = 0; row < kScreenRows; ++row) text += RowText(row) + "\n";
  return text;
}

bool WriteShot(const std::string& folder, const std::string& name, std::string& error) {
  const std::string base = folder + "/" + name;
  Picture picture;
  RenderMachine(FrameNumberAt(MachineTimeNs()), RenderOptions{}, picture);
  std::string text = ShotText();
  bool ok = WritePng(base + ".png", picture) && WriteBytes(base + ".txt", text.data(), text.size());
  if (ok) {
    if (CurrentVideoMode() == kVideoMode13h) {
      std::vector<uint8_t> cells(FrameBuffer(), FrameBuffer() + kFrameBufferSize);
      cells.insert(cells.end(), DacEntries(), DacEntries() + kPaletteBytes);
      ok = WriteBytes(base + ".cells", cells.data(), cells.size());
    } else {
      ok = WriteBytes(base + ".cells", TextCells(), kTextScreenBytes);
    }
  }
  if (!ok) error = "cannot write the shot " + base + ".png/.txt/.cells";
  return ok;
}

std::string FinalScreenText(bool colour) {
  BiosCursor cursor = BiosCursorPosition();
  int lastRow = std::min(cursor.y, kScreenRows - 1);
  // The cursor's own row is left out when nothing stands on it: that is
  // where the shell's prompt comes next.
  if (RowText(lastRow).empty()) --lastRow;
  std::string text;
  for (int row = 0; row <= lastRow; ++row) text += (colour ? ColouredRowText(row) : RowText(row)) + "\n";
  return text;
}
