#include "tests/support/recorded_pictures.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string GifWhy(int error) {
  const char* why = GifErrorString(error);
  return why != nullptr ? why : "giflib error " + std::to_string(error);
}

uint32_t Rgb(const GifColorType& colour) {
  return (static_cast<uint32_t>(colour.Red) << 16) | (static_cast<uint32_t>(colour.Green) << 8) | colour.Blue;
}

}  // namespace

int DecodedGif::TotalDelay() const {
  int total = 0;
  for (const GifFrame& frame : frames) total += frame.delay;
  return total;
}

std::ostream& operator<<(std::ostream& out, const FrameBox& box) {
  return out << box.width << "x" << box.height << " at " << box.x << "," << box.y;
}

namespace {

// Why the image cannot be drawn on the screen: outside it, without a
// colour table, or with a pixel beyond its table; empty when it can.
std::string Undrawable(const GifFileType& gif, const SavedImage& image, int number) {
  const GifImageDesc& desc = image.ImageDesc;
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif.SColorMap;
  const std::string which = "image " + std::to_string(number) + " ";
  if (desc.Left < 0 || desc.Top < 0 || desc.Width < 0 || desc.Height < 0 || desc.Left + desc.Width > gif.SWidth ||
      desc.Top + desc.Height > gif.SHeight)
    return which + "lies outside the screen";
  if (map == nullptr) return which + "has no colour table";
  for (int i = 0; i < desc.Width * desc.Height; ++i)
    if (image.RasterBits[i] >= map->ColorCount) return which + "has a pixel beyond its colour table";
  return "";
}

}  // namespace

DecodedGif DecodeGif(const std::string& path) {
  DecodedGif decoded;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    decoded.error = GifWhy(error);
    return decoded;
  }
  if (DGifSlurp(gif) == GIF_ERROR) {
    decoded.error = GifWhy(gif->Error);
    DGifCloseFile(gif, &error);
    return decoded;
  }
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  Picture shown{gif->SWidth, gif->SHeight,
                std::vector<uint32_t>(static_cast<size_t>(gif->SWidth) * gif->SHeight, kUnpainted)};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    decoded.error = Undrawable(*gif, image, i);
    if (!decoded.error.empty()) break;
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
        decoded.loops = true;
    }
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    GifFrame frame;
    frame.delay = control.DelayTime;
    const GifImageDesc& desc = image.ImageDesc;
    frame.box = {desc.Left, desc.Top, desc.Width, desc.Height};
    frame.ownTable = desc.ColorMap != nullptr;
    const ColorMapObject* map = frame.ownTable ? desc.ColorMap : gif->SColorMap;
    if (frame.ownTable)
      for (int c = 0; c < map->ColorCount; ++c) frame.ownColours.push_back(Rgb(map->Colors[c]));
    for (int y = 0; y < desc.Height; ++y)
      for (int x = 0; x < desc.Width; ++x) {
        const int index = image.RasterBits[y * desc.Width + x];
        if (index == control.TransparentColor) continue;
        shown.pixels[static_cast<size_t>(desc.Top + y) * shown.width + desc.Left + x] = Rgb(map->Colors[index]);
      }
    frame.shown = shown;
    decoded.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

uint32_t PixelAt(const Picture& picture, int x, int y) {
  return picture.pixels[static_cast<size_t>(y) * picture.width + x];
}

std::string FirstDifference(const Picture& a, const Picture& b, FrameBox box) {
  if (a.width != b.width || a.height != b.height)
    return std::to_string(a.width) + "x" + std::to_string(a.height) + " against " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
  if (box.width == 0) box = {0, 0, a.width, a.height};
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "at %d,%d: %06X against %06X", x, y, PixelAt(a, x, y), PixelAt(b, x, y));
        return text;
      }
  return "";
}
