#include "tests/support/recorded_pictures.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstring>

namespace {

uint32_t Rgb(const GifColorType& colour) {
  return (static_cast<uint32_t>(colour.Red) << 16) | (static_cast<uint32_t>(colour.Green) << 8) | colour.Blue;
}

}  // namespace

int DecodedGif::TotalDelay() const {
  int total = 0;
  for (const GifFrame& frame : frames) total += frame.delay;
  return total;
}

const GifFrame* DecodedGif::FrameAt(double ms) const {
  double end = 0;
  for (const GifFrame& frame : frames) {
    end += frame.delay * 10.0;
    if (ms < end) return &frame;
  }
  return nullptr;
}

DecodedGif DecodeGif(const std::string& path) {
  DecodedGif decoded;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    decoded.error = GifErrorString(error);
    return decoded;
  }
  if (DGifSlurp(gif) == GIF_ERROR) {
    decoded.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return decoded;
  }
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  Picture shown{gif->SWidth, gif->SHeight,
                std::vector<uint32_t>(static_cast<size_t>(gif->SWidth) * gif->SHeight, kUnpainted)};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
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
