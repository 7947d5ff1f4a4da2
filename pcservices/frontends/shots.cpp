#include "pcservices/frontends/shots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#ifdef PCSERVICES_HAVE_PNG
#include <png.h>
#endif

#include "pcservices/cp437.h"
#include "pcservices/machine_host.h"
#include "pcservices/text_console.h"
#include "pcservices/vga_services.h"

namespace {

// The picture as a PNG file's bytes; libpng reports nothing itself, its
// failure ends the shot. The page's build has no libpng: it takes its shots
// as contents and never writes a picture file.
#ifndef PCSERVICES_HAVE_PNG
bool EncodePng(const Picture&, std::string&) { return false; }
#else
bool EncodePng(const Picture& picture, std::string& bytes) {
  png_structp png = png_create_write_struct(
      PNG_LIBPNG_VER_STRING, nullptr, [](png_structp failed, png_const_charp) { png_longjmp(failed, 1); },
      [](png_structp, png_const_charp) {});
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp to, png_bytep data, size_t count) {
        static_cast<std::string*>(png_get_io_ptr(to))->append(reinterpret_cast<const char*>(data), count);
      },
      nullptr);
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
#endif

// False with the host's reason when the file cannot be opened, any write
// fails or the close reports a failure (a full disk may show only there).
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& why) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written >= 0) done += static_cast<size_t>(written);
    else if (errno != EINTR) break;
  }
  why.clear();
  if (done < bytes.size()) why = std::strerror(errno);
  if (close(fd) != 0 && why.empty()) why = std::strerror(errno);
  return why.empty();
}

const TextCell* RowCells(const VgaSnapshot& vga, int row) { return &vga.cells[static_cast<size_t>(row) * kScreenColumns]; }

// The row's text as UTF-8, trailing blanks dropped.
std::string RowText(const VgaSnapshot& vga, int row) {
  const TextCell* cells = RowCells(vga, row);
  int last = kScreenColumns - 1;
  while (last >= 0 && IsBlankGlyph(cells[last].character)) --last;
  std::string text;
  for (int column = 0; column <= last; ++column) AppendUtf8(text, Cp437ToUnicode(cells[column].character));
  return text;
}

// The row in 24-bit colour; trailing blanks on black dropped.
std::string ColouredRowText(const VgaSnapshot& vga, int row) {
  const TextCell* cells = RowCells(vga, row);
  const TextPalette palette = TextPaletteOf(vga.dac.data());
  int last = kScreenColumns - 1;
  while (last >= 0 && IsBlankGlyph(cells[last].character) && cells[last].Background() == TextColour::Black) --last;
  std::string text;
  int previous = -1;
  char sgr[64];
  for (int column = 0; column <= last; ++column) {
    const TextCell cell = cells[column];
    if (cell.attribute != previous) {
      // The terminal blinks the text itself, so both colours are those of
      // the shown phase.
      const CellColours colours = CellColoursOf(cell, palette, true);
      const uint32_t fg = colours.foreground, bg = colours.background;
      std::snprintf(sgr, sizeof sgr, "\x1b[0;%s38;2;%u;%u;%u;48;2;%u;%u;%um", cell.Blinks() ? "5;" : "", fg >> 16,
                    (fg >> 8) & 255, fg & 255, bg >> 16, (bg >> 8) & 255, bg & 255);
      text += sgr;
      previous = cell.attribute;
    }
    AppendUtf8(text, Cp437ToUnicode(cell.character));
  }
  if (previous != -1) text += "\x1b[0m";
  return text;
}

std::string ShotTextOf(const VgaSnapshot& vga) {
  char header[128];
  std::snprintf(header, sizeof header, "mode %d time %.3f cursor %d %d %s\n", vga.mode,
                static_cast<double>(MachineTimeNs()) / 1e6, vga.cursor.x + 1, vga.cursor.y + 1,
                vga.cursorShown ? "shown" : "hidden");
  std::string text = header;
  if (vga.mode != kVideoMode13h)
    for (int row = 0; row < kScreenRows; ++row) text += RowText(vga, row) + "\n";
  return text;
}

std::unique_ptr<VgaSnapshot> SnapshotNow() {
  auto snapshot = std::make_unique<VgaSnapshot>();
  TakeVgaSnapshot(*snapshot);
  return snapshot;
}

std::string ShotCellsOf(const VgaSnapshot& vga) {
  if (vga.mode != kVideoMode13h) return std::string(reinterpret_cast<const char*>(vga.cells.data()), kTextScreenBytes);
  std::string cells(reinterpret_cast<const char*>(vga.frameBuffer.data()), kFrameBufferSize);
  cells.append(reinterpret_cast<const char*>(vga.dac.data()), kPaletteBytes);
  return cells;
}

}  // namespace

std::string ShotText() { return ShotTextOf(*SnapshotNow()); }

void TakeShotContents(const RenderOptions& options, ShotContents& shot) {
  const std::unique_ptr<VgaSnapshot> vga = SnapshotNow();
  RenderSnapshot(*vga, FrameNumberAt(MachineTimeNs()), options, shot.picture);
  shot.text = ShotTextOf(*vga);
  shot.cells = ShotCellsOf(*vga);
}

bool ShotFolderUsable(const std::string& folder, std::string& why) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    why = "not a folder";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteShot(const std::string& folder, const std::string& name, std::string& error) {
  ShotContents shot;
  TakeShotContents(RenderOptions{}, shot);
  struct ShotFile {
    const char* extension;
    std::string bytes;
  };
  ShotFile files[] = {{".png", ""}, {".txt", std::move(shot.text)}, {".cells", std::move(shot.cells)}};
  const std::string base = folder + "/" + name;
  if (!EncodePng(shot.picture, files[0].bytes)) {
    error = "cannot write the shot " + base + ".png: the picture cannot be encoded";
    return false;
  }
  // All three files are written whole under temporary names before any
  // takes its own, so that a failure leaves no cut-off file under a shot's
  // name.
  const std::string temporary = "." + std::to_string(getpid()) + ".tmp";
  const char* failed = nullptr;
  std::string why;
  for (const ShotFile& file : files) {
    if (WriteWholeFile(base + file.extension + temporary, file.bytes, why)) continue;
    failed = file.extension;
    break;
  }
  for (const ShotFile& file : files) {
    if (failed != nullptr) break;
    const std::string path = base + file.extension;
    if (std::rename((path + temporary).c_str(), path.c_str()) == 0) continue;
    why = std::strerror(errno);
    failed = file.extension;
  }
  if (failed == nullptr) return true;
  for (const ShotFile& file : files) unlink((base + file.extension + temporary).c_str());
  error = "cannot write the shot " + base + failed + ": " + why;
  return false;
}

std::string FinalScreenText(bool colour) {
  const std::unique_ptr<VgaSnapshot> vga = SnapshotNow();
  int lastRow = std::min(vga->cursor.y, kScreenRows - 1);
  // The cursor's own row is left out when nothing stands on it: that is
  // where the shell's prompt comes next.
  if (RowText(*vga, lastRow).empty()) --lastRow;
  std::string text;
  for (int row = 0; row <= lastRow; ++row) text += (colour ? ColouredRowText(*vga, row) : RowText(*vga, row)) + "\n";
  return text;
}
