#include "pcservices/frontends/gif_recording.h"

#include <gif_lib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <new>
#include <vector>

#include "pcservices/frontends/whole_files.h"
#include "pcservices/frontends/work_threads.h"
#include "pcservices/vga_services.h"

namespace {

constexpr int64_t kNsPerHundredth = 10'000'000;
// Viewers show frames of 0 or 1 hundredths for a tenth of a second.
constexpr int kShortestDelay = 2;
constexpr int64_t kShortestFrameNs = kShortestDelay * kNsPerHundredth;
constexpr int kLongestDelay = 65535;  // a GIF delay is 16 bits
constexpr int kMostColours = 256;
constexpr size_t kWriteChunkBytes = 256 * 1024;
// What the file shows before its first frame: no colour of a picture
// (those are 0x00RRGGBB), so every pixel counts as changed.
constexpr uint32_t kNothingShown = 0xFF000000u;

using Rect = PictureBox;

Rect Intersection(Rect a, Rect b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

using Changes = PictureChanges;

// The pictures a recording keeps are large (1.1 MB at 720x400): taken in
// huge pages where the host gives them, each costs one page fault on its
// first use instead of some three hundred.
template <typename T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr size_t kHugePage = 2 * 1024 * 1024;
  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  static size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
  T* allocate(size_t count) {
    const size_t bytes = count * sizeof(T);
    if (bytes < kHugePage / 4) return static_cast<T*>(::operator new(bytes));
    void* memory = std::aligned_alloc(kHugePage, Rounded(bytes));
    if (memory == nullptr) throw std::bad_alloc();
    madvise(memory, Rounded(bytes), MADV_HUGEPAGE);
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t count) {
    if (count * sizeof(T) < kHugePage / 4) ::operator delete(memory);
    else std::free(memory);
  }
  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const { return true; }
};
using Pixels = std::vector<uint32_t, LargePageAllocator<uint32_t>>;

// Calls f(y, left, right) for each pixel row of the changes within a
// picture of the height.
template <typename F>
bool EachChangedRow(const Changes& changes, int height, F f) {
  for (int band = 0; band < kMostChangeBands; ++band) {
    const Changes::Span& span = changes.bands[static_cast<size_t>(band)];
    if (span.left >= span.right) continue;
    const int end = std::min(height, (band + 1) * kChangeBandHeight);
    for (int y = band * kChangeBandHeight; y < end; ++y)
      if (!f(y, span.left, span.right)) return false;
  }
  return true;
}

// Whether two pictures of one size hold the same pixels within the changes.
bool SameWithin(const uint32_t* a, const uint32_t* b, int width, int height,
                const Changes& changes) {
  return EachChangedRow(changes, height, [&](int y, int left, int right) {
    const size_t start = static_cast<size_t>(y) * width + left;
    return std::memcmp(&a[start], &b[start], sizeof(uint32_t) * (right - left)) == 0;
  });
}

void CopyWithin(const uint32_t* from, uint32_t* to, int width, int height,
                const Changes& changes) {
  EachChangedRow(changes, height, [&](int y, int left, int right) {
    const size_t start = static_cast<size_t>(y) * width + left;
    std::copy_n(&from[start], right - left, &to[start]);
    return true;
  });
}

Changes Union(Changes a, const Changes& b) {
  a.Add(b);
  return a;
}

// The changes of a that b does not cover, as far as spans can tell: a
// band's span that b covers whole is dropped, one b cuts on one side
// shortened.
Changes Outside(Changes a, const Changes& b) {
  for (int band = 0; band < kMostChangeBands; ++band) {
    Changes::Span& span = a.bands[static_cast<size_t>(band)];
    const Changes::Span& cover = b.bands[static_cast<size_t>(band)];
    if (cover.left >= cover.right || span.left >= span.right) continue;
    if (cover.left <= span.left) span.left = std::max(span.left, cover.right);
    else if (cover.right >= span.right) span.right = std::min(span.right, cover.left);
  }
  return a;
}

// A picture as the recording shows it: at the recording's size, with the
// place where the given picture lies in it, and the pixels outside which
// it equals the picture kept before it.
struct Screen {
  Pixels pixels;
  Rect placed;
  Changes since;
};

// The picture scaled by the largest whole factor that fits the size,
// centred, black around.
void Compose(const Picture& picture, int width, int height, Screen& screen) {
  const int scale = std::max(1, std::min(width / picture.width, height / picture.height));
  const int left = (width - picture.width * scale) / 2, top = (height - picture.height * scale) / 2;
  screen.placed = Intersection({left, top, picture.width * scale, picture.height * scale}, {0, 0, width, height});
  if (scale == 1 && picture.width == width && picture.height == height) {
    screen.pixels.assign(picture.pixels.begin(), picture.pixels.end());
    return;
  }
  screen.pixels.assign(static_cast<size_t>(width) * height, 0);
  const Rect& placed = screen.placed;
  // Each row of the picture is scaled once and copied to the rows below it.
  const int right = placed.x + placed.width;
  for (int y = placed.y; y < placed.y + placed.height; ++y) {
    uint32_t* out = &screen.pixels[static_cast<size_t>(y) * width];
    if (y > placed.y && (y - top) / scale == (y - 1 - top) / scale) {
      std::copy(out - width + placed.x, out - width + right, out + placed.x);
      continue;
    }
    const uint32_t* source = &picture.pixels[static_cast<size_t>((y - top) / scale) * picture.width];
    int sourceX = (placed.x - left) / scale;
    int copiesLeft = scale - (placed.x - left) % scale;
    for (int x = placed.x; x < right; ++x) {
      out[x] = source[sourceX];
      if (--copiesLeft == 0) {
        ++sourceX;
        copiesLeft = scale;
      }
    }
  }
}

// The colours of one frame's table and their indices, at most 256.
class ColourTable {
 public:
  void Clear() {
    colours_.clear();
    ++stamp_;
    lastColour_ = otherColour_ = kNothingShown;
  }
  // The colour's index, added when new; -1 when the table is full. Text
  // alternates between two colours, a glyph's and its background's: the
  // last two are at hand.
  int IndexOf(uint32_t colour) {
    if (colour == lastColour_) return lastIndex_;
    if (colour == otherColour_) {
      std::swap(lastColour_, otherColour_);
      std::swap(lastIndex_, otherIndex_);
      return lastIndex_;
    }
    size_t slot = Slot(colour);
    while (stamps_[slot] == stamp_) {
      if (keys_[slot] == colour) return Remember(colour, values_[slot]);
      slot = (slot + 1) % kSlots;
    }
    if (colours_.size() == kMostColours) return -1;
    stamps_[slot] = stamp_;
    keys_[slot] = colour;
    values_[slot] = static_cast<uint16_t>(colours_.size());
    colours_.push_back(colour);
    return Remember(colour, values_[slot]);
  }
  // The colour's index; -1 when the table does not hold it.
  int Find(uint32_t colour) const {
    for (size_t slot = Slot(colour); stamps_[slot] == stamp_; slot = (slot + 1) % kSlots)
      if (keys_[slot] == colour) return values_[slot];
    return -1;
  }
  const std::vector<uint32_t>& colours() const { return colours_; }

 private:
  static constexpr size_t kSlots = 1024;
  static size_t Slot(uint32_t colour) { return (colour * 2654435761u) >> 22; }
  int Remember(uint32_t colour, int index) {
    otherColour_ = lastColour_;
    otherIndex_ = lastIndex_;
    lastColour_ = colour;
    lastIndex_ = index;
    return index;
  }
  std::array<uint32_t, kSlots> keys_{};
  std::array<uint16_t, kSlots> values_{};
  std::array<uint32_t, kSlots> stamps_{};
  uint32_t stamp_ = 1;
  uint32_t lastColour_ = kNothingShown, otherColour_ = kNothingShown;
  int lastIndex_ = 0, otherIndex_ = 0;
  std::vector<uint32_t> colours_;
};

// The colours that text screens show with the BIOS palette; the file's
// own table holds them, so that text frames seldom need a table of their
// own.
std::vector<uint32_t> DefaultTextColours() {
  uint8_t dac[kPaletteBytes];
  DefaultTextPalette(dac);
  std::vector<uint32_t> colours;
  for (uint8_t index : kTextColourDacIndex) colours.push_back(DacColour(dac, index));
  return colours;
}

// The smallest table size GIF allows for count entries: a power of two, at
// least 2.
int TableSizeFor(int count) {
  int size = 2;
  while (size < count) size *= 2;
  return size;
}

// An image as giflib writes it into the file: its graphics control, its
// descriptor with its own colour table if it has one, and its compressed
// pixels. Each image's compression starts afresh, so images are compressed
// apart, side by side, each by an encoder of its own, and their bytes are
// written in their order.
struct ImageToCompress {
  int fileWidth = 0, fileHeight = 0;
  int fileTableSize = 0;  // the width of the codes of an image without a table of its own
  Rect rect;
  int transparent = NO_TRANSPARENT_COLOR;
  int delay = 0;
  ColorMapObject* ownTable = nullptr;  // freed once compressed
  std::vector<GifByteType> pixels;     // rect.width bytes a row
};

struct CompressedImage {
  std::string bytes;
  std::string why;  // empty when compressed
};

// Where an image's encoder writes: only the image's own bytes are kept,
// not the file's header before them or its end after.
struct ImageSink {
  std::string bytes;
  bool keeping = false;
};

int KeepImageBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto& sink = *static_cast<ImageSink*>(gif->UserData);
  if (sink.keeping) sink.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  return count;
}

std::string GifWhy(int error) {
  const char* why = GifErrorString(error);
  return why != nullptr ? why : "the GIF encoder failed";
}

// The image's part of a file of its own that holds it alone, its colour
// table as wide as the file's.
std::string CompressApart(GifFileType* gif, ImageToCompress& image, ImageSink& sink) {
  ColorMapObject* fileTable = GifMakeMapObject(image.fileTableSize, nullptr);
  if (fileTable == nullptr) return "out of memory";
  const bool begun = EGifPutScreenDesc(gif, image.fileWidth, image.fileHeight, 8, 0, fileTable) != GIF_ERROR;
  GifFreeMapObject(fileTable);
  if (!begun) return GifWhy(gif->Error);
  sink.keeping = true;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = image.delay;
  control.TransparentColor = image.transparent;
  GifByteType extension[4];
  const size_t extensionSize = EGifGCBToExtension(&control, extension);
  const Rect& rect = image.rect;
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionSize), extension) != GIF_ERROR &&
            EGifPutImageDesc(gif, rect.x, rect.y, rect.width, rect.height, false, image.ownTable) != GIF_ERROR;
  GifByteType* line = image.pixels.data();
  for (int y = 0; ok && y < rect.height; ++y, line += rect.width)
    ok = EGifPutLine(gif, line, rect.width) != GIF_ERROR;
  sink.keeping = false;
  return ok ? "" : GifWhy(gif->Error);
}

CompressedImage Compress(ImageToCompress& image) {
  CompressedImage result;
  ImageSink sink;
  int error = 0;
  if (GifFileType* gif = EGifOpen(&sink, KeepImageBytes, &error); gif == nullptr) {
    result.why = GifWhy(error);
  } else {
    result.why = CompressApart(gif, image, sink);
    EGifCloseFile(gif, &error);
    result.bytes = std::move(sink.bytes);
  }
  if (image.ownTable != nullptr) GifFreeMapObject(image.ownTable);
  image.ownTable = nullptr;
  return result;
}

// A GIF file being written under its temporary name; the bytes go out in
// large chunks, and the first failure stops all writing.
struct GifOutput {
  std::string path;
  int fd = -1;
  GifFileType* gif = nullptr;
  std::string unwritten;
  std::string why;  // the first failure, in the host's words
  int width = 0, height = 0;
  Pixels canvas;  // what the file shows after its last frame
  ColourTable fileColours;       // the file's own colour table
  int fileTableSize = 0;
  int images = 0;
  bool exact = false;  // the last frame made the file show its target whole
  // Scratch of EncodeFrame, kept between frames.
  ColourTable frameColours;
  std::vector<uint16_t> indices;
  std::vector<GifByteType> bytes;
  // The images being compressed beside the recording, in the file's order;
  // without compressors each is compressed as it comes.
  WorkThreads* compressors = nullptr;
  std::deque<std::future<CompressedImage>> compressing;
};

constexpr uint16_t kTransparentMark = kMostColours;

// Keeps the first failure; always false, for the failing step's result.
bool SetWhy(GifOutput& out, const std::string& why) {
  if (out.why.empty()) out.why = why;
  return false;
}

bool Flush(GifOutput& out) {
  if (out.why.empty()) WriteAllBytes(out.fd, out.unwritten.data(), out.unwritten.size(), out.why);
  out.unwritten.clear();
  return out.why.empty();
}

bool Append(GifOutput& out, const char* bytes, size_t count) {
  if (!out.why.empty()) return false;
  out.unwritten.append(bytes, count);
  return out.unwritten.size() < kWriteChunkBytes || Flush(out);
}

int WriteGifBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto& out = *static_cast<GifOutput*>(gif->UserData);
  return Append(out, reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)) ? count : 0;
}

void WriteCompressed(GifOutput& out, const CompressedImage& image) {
  if (!image.why.empty()) SetWhy(out, image.why);
  else Append(out, image.bytes.data(), image.bytes.size());
}

// Writes the images compressed so far that are next in the file; with
// all, every image, waiting for those still being compressed.
void WriteCompressedImages(GifOutput& out, bool all) {
  while (!out.compressing.empty() &&
         (all || out.compressing.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
    WriteCompressed(out, out.compressing.front().get());
    out.compressing.pop_front();
  }
}

bool OpenOutput(GifOutput& out, const std::string& path, int width, int height) {
  out.path = path;
  out.width = width;
  out.height = height;
  out.canvas.assign(static_cast<size_t>(width) * height, kNothingShown);
  out.fd = OpenForWriting(path, out.why);
  // One chunk's room from the start, rather than growing to it.
  out.unwritten.reserve(kWriteChunkBytes + 64 * 1024);
  return out.fd >= 0;
}

// False with why set when giflib refused a step.
bool GifStep(GifOutput& out, int result) {
  if (result != GIF_ERROR) return true;
  if (out.why.empty()) out.why = GifWhy(out.gif->Error);
  return false;
}

ColorMapObject* MakeColourMap(const std::vector<uint32_t>& colours, int size) {
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  if (map == nullptr) return nullptr;
  for (int i = 0; i < size; ++i) {
    const uint32_t colour = i < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(i)] : 0;
    map->Colors[i] = {static_cast<GifByteType>(colour >> 16), static_cast<GifByteType>(colour >> 8),
                      static_cast<GifByteType>(colour)};
  }
  return map;
}

// The header with the file's colour table: the first frame's colours, then
// the default text colours as far as they fit; then the loop that makes
// viewers play the recording again and again.
bool BeginFile(GifOutput& out, const std::vector<uint32_t>& firstColours) {
  int error = 0;
  out.gif = EGifOpen(&out, WriteGifBytes, &error);
  if (out.gif == nullptr) {
    out.why = GifWhy(error);
    return false;
  }
  out.fileColours.Clear();
  for (uint32_t colour : firstColours) out.fileColours.IndexOf(colour);
  for (uint32_t colour : DefaultTextColours()) out.fileColours.IndexOf(colour);
  // With an entry to spare, when there is room, for the pixels that a frame
  // leaves as they are.
  out.fileTableSize = TableSizeFor(std::min(static_cast<int>(out.fileColours.colours().size()) + 1, kMostColours));
  ColorMapObject* map = MakeColourMap(out.fileColours.colours(), out.fileTableSize);
  if (map == nullptr) {
    out.why = "out of memory";
    return false;
  }
  EGifSetGifVersion(out.gif, true);
  const bool described = GifStep(out, EGifPutScreenDesc(out.gif, out.width, out.height, 8, 0, map));
  GifFreeMapObject(map);
  static const GifByteType kLoopName[] = "NETSCAPE2.0";
  static const GifByteType kLoopForever[] = {1, 0, 0};
  return described && GifStep(out, EGifPutExtensionLeader(out.gif, APPLICATION_EXT_FUNC_CODE)) &&
         GifStep(out, EGifPutExtensionBlock(out.gif, 11, kLoopName)) &&
         GifStep(out, EGifPutExtensionBlock(out.gif, 3, kLoopForever)) &&
         GifStep(out, EGifPutExtensionTrailer(out.gif));
}

// The bounding box of the pixels where the target differs from what the
// file shows, when they can differ only within the changes given.
Rect ChangedRect(const GifOutput& out, const Screen& target, const Changes& within) {
  const int width = out.width;
  int left = width, right = -1, top = -1, bottom = -1;
  EachChangedRow(within, out.height, [&](int y, int from, int to) {
    const uint32_t* shown = &out.canvas[static_cast<size_t>(y) * width];
    const uint32_t* wanted = &target.pixels[static_cast<size_t>(y) * width];
    if (std::memcmp(shown + from, wanted + from, sizeof(uint32_t) * (to - from)) == 0) return true;
    if (top < 0) top = y;
    bottom = y;
    int x = from;
    while (x < left && shown[x] == wanted[x]) ++x;
    left = std::min(left, x);
    x = to - 1;
    while (x > right && shown[x] == wanted[x]) --x;
    right = std::max(right, x);
    return true;
  });
  if (top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The rectangle's pixels as indices into out.frameColours, pixels the file
// already shows as kTransparentMark when transparency is used; false when
// they need more than 256 entries.
bool CollectIndices(GifOutput& out, const Screen& target, Rect rect, bool transparency, bool& anyTransparent) {
  out.frameColours.Clear();
  out.indices.resize(static_cast<size_t>(rect.width) * rect.height);
  anyTransparent = false;
  uint16_t* index = out.indices.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const size_t rowStart = static_cast<size_t>(y) * out.width;
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const uint32_t wanted = target.pixels[rowStart + x];
      if (transparency && wanted == out.canvas[rowStart + x]) {
        anyTransparent = true;
        *index++ = kTransparentMark;
        continue;
      }
      const int found = out.frameColours.IndexOf(wanted);
      if (found < 0) return false;
      *index++ = static_cast<uint16_t>(found);
    }
  }
  return !anyTransparent || out.frameColours.colours().size() < kMostColours;
}

bool PutImage(GifOutput& out, const Screen& target, Rect rect, int transparent, int delay, ColorMapObject* ownTable);

// Writes the collected rectangle as one image: in the file's colour table
// when it holds every colour (and a spare entry for transparency), else
// with a table of its own.
bool WriteImage(GifOutput& out, const Screen& target, Rect rect, bool anyTransparent, int delay) {
  const std::vector<uint32_t>& colours = out.frameColours.colours();
  const int count = static_cast<int>(colours.size());
  if (out.gif == nullptr && !BeginFile(out, colours)) return false;

  std::array<GifByteType, kMostColours + 1> written{};
  bool inFileTable = true;
  std::array<bool, kMostColours> used{};
  for (int i = 0; i < count && inFileTable; ++i) {
    const int found = out.fileColours.Find(colours[static_cast<size_t>(i)]);
    inFileTable = found >= 0;
    if (inFileTable) {
      written[static_cast<size_t>(i)] = static_cast<GifByteType>(found);
      used[static_cast<size_t>(found)] = true;
    }
  }
  int transparent = NO_TRANSPARENT_COLOR;
  if (inFileTable && anyTransparent) {
    for (int i = 0; i < out.fileTableSize && transparent == NO_TRANSPARENT_COLOR; ++i)
      if (!used[static_cast<size_t>(i)]) transparent = i;
    inFileTable = transparent != NO_TRANSPARENT_COLOR;
  }
  ColorMapObject* ownTable = nullptr;
  if (!inFileTable) {
    for (int i = 0; i < count; ++i) written[static_cast<size_t>(i)] = static_cast<GifByteType>(i);
    transparent = anyTransparent ? count : NO_TRANSPARENT_COLOR;
    ownTable = MakeColourMap(colours, TableSizeFor(count + (anyTransparent ? 1 : 0)));
    if (ownTable == nullptr) {
      out.why = "out of memory";
      return false;
    }
  }
  if (transparent != NO_TRANSPARENT_COLOR) written[kTransparentMark] = static_cast<GifByteType>(transparent);

  out.bytes.resize(static_cast<size_t>(rect.width) * rect.height);
  for (size_t i = 0; i < out.bytes.size(); ++i) out.bytes[i] = written[out.indices[i]];
  return PutImage(out, target, rect, transparent, delay, ownTable);
}

// Writes the rectangle's bytes (out.bytes, in the file's colour table or
// the own table given, which it frees) as one image that the file shows
// for delay hundredths: compressed beside the recording where it has
// compressors, and written when the images before it are.
bool PutImage(GifOutput& out, const Screen& target, Rect rect, int transparent, int delay, ColorMapObject* ownTable) {
  auto image = std::make_shared<ImageToCompress>();
  image->fileWidth = out.width;
  image->fileHeight = out.height;
  image->fileTableSize = out.fileTableSize;
  image->rect = rect;
  image->transparent = transparent;
  image->delay = delay;
  image->ownTable = ownTable;
  image->pixels.swap(out.bytes);
  if (out.compressors == nullptr) {
    WriteCompressed(out, Compress(*image));
  } else {
    auto compressed = std::make_shared<std::promise<CompressedImage>>();
    out.compressing.push_back(compressed->get_future());
    out.compressors->HandOver([image, compressed] { compressed->set_value(Compress(*image)); });
  }
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const size_t start = static_cast<size_t>(y) * out.width + rect.x;
    std::copy_n(&target.pixels[start], rect.width, &out.canvas[start]);
  }
  ++out.images;
  WriteCompressedImages(out, false);
  return out.why.empty();
}

// The most common frame, in one pass: every colour of the rectangle in the
// file's table, which has a spare entry beyond its colours for the pixels
// the file shows already. Ok when written so; false with nothing written
// when a colour is missing or there is no spare entry, and then the frame
// is made the general way.
bool WriteInFileTable(GifOutput& out, const Screen& target, Rect rect, const Changes& within, int delay, bool& ok) {
  ok = true;
  const int spare = static_cast<int>(out.fileColours.colours().size());
  if (out.gif == nullptr || spare >= out.fileTableSize) return false;
  out.bytes.resize(static_cast<size_t>(rect.width) * rect.height);
  GifByteType* byte = out.bytes.data();
  bool anyTransparent = false;
  // Text alternates between two colours: the last two are at hand.
  uint32_t lastColour = kNothingShown, otherColour = kNothingShown;
  GifByteType lastIndex = 0, otherIndex = 0;
  for (int y = rect.y; y < rect.y + rect.height; ++y, byte += rect.width) {
    const size_t rowStart = static_cast<size_t>(y) * out.width + rect.x;
    const uint32_t* wanted = &target.pixels[rowStart];
    const uint32_t* shown = &out.canvas[rowStart];
    // Outside the changes the file shows the target already.
    const Changes::Span& span = within.bands[static_cast<size_t>(y / kChangeBandHeight)];
    const int from = std::clamp(span.left - rect.x, 0, rect.width), to = std::clamp(span.right - rect.x, from, rect.width);
    if (from > 0 || to < rect.width) {
      std::memset(byte, spare, static_cast<size_t>(rect.width));
      anyTransparent = true;
    }
    for (int x = from; x < to; ++x) {
      const uint32_t colour = wanted[x];
      if (colour == shown[x]) {
        byte[x] = static_cast<GifByteType>(spare);
        anyTransparent = true;
      } else if (colour == lastColour) {
        byte[x] = lastIndex;
      } else if (colour == otherColour) {
        std::swap(lastColour, otherColour);
        std::swap(lastIndex, otherIndex);
        byte[x] = lastIndex;
      } else {
        const int found = out.fileColours.Find(colour);
        if (found < 0) return false;
        otherColour = lastColour;
        otherIndex = lastIndex;
        lastColour = colour;
        lastIndex = static_cast<GifByteType>(found);
        byte[x] = lastIndex;
      }
    }
  }
  ok = PutImage(out, target, rect, anyTransparent ? spare : NO_TRANSPARENT_COLOR, delay, nullptr);
  return true;
}

// Whether the first frame's colours fit a table, collected in
// out.frameColours in the order they come.
bool FirstColoursFit(GifOutput& out, const Screen& target, Rect rect) {
  out.frameColours.Clear();
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const uint32_t* wanted = &target.pixels[static_cast<size_t>(y) * out.width + rect.x];
    for (int x = 0; x < rect.width; ++x)
      if (out.frameColours.IndexOf(wanted[x]) < 0) return false;
  }
  return true;
}

// One GIF frame that makes the file show the target for delay hundredths.
// A rectangle of more than 256 colours (a 256-colour picture meeting a
// surround of another colour) is written as the picture's part; the rest
// follows in a frame of its own when the delay allows two, else with the
// next frame. The target differs from what the file shows only within the
// changes given.
bool EncodeFrame(GifOutput& out, const Screen& target, int delay, const Changes& within) {
  Rect rect = ChangedRect(out, target, within);
  if (rect.Empty()) rect = {0, 0, 1, 1};  // a frame that only waits
  bool anyTransparent = false;
  out.exact = false;
  bool written = false;
  if (out.gif == nullptr && FirstColoursFit(out, target, rect) && !BeginFile(out, out.frameColours.colours()))
    return false;
  if (WriteInFileTable(out, target, rect, within, delay, written)) return (out.exact = written);
  if (CollectIndices(out, target, rect, true, anyTransparent) ||
      CollectIndices(out, target, rect, false, anyTransparent))
    return (out.exact = WriteImage(out, target, rect, anyTransparent, delay));
  rect = Intersection(rect, target.placed);
  if (!CollectIndices(out, target, rect, false, anyTransparent)) {
    out.why = "a picture has more than 256 colours";
    return false;
  }
  if (delay < 2 * kShortestDelay) return WriteImage(out, target, rect, false, delay);
  return WriteImage(out, target, rect, false, kShortestDelay) &&
         EncodeFrame(out, target, delay - kShortestDelay, Changes::Whole(out.width, out.height));
}

// Ends the file with its trailer; false with why set when anything of it
// could not be written.
bool CloseOutput(GifOutput& out) {
  WriteCompressedImages(out, true);
  if (out.gif != nullptr) {
    int error = 0;
    if (EGifCloseFile(out.gif, &error) == GIF_ERROR && out.why.empty()) out.why = GifWhy(error);
    out.gif = nullptr;
  }
  Flush(out);
  std::string why;
  if (out.fd >= 0 && !CloseWritten(out.fd, why) && out.why.empty()) out.why = why;
  out.fd = -1;
  return out.why.empty();
}

// Stops writing and removes the file, always a temporary one of ours.
void DiscardOutput(GifOutput& out) {
  if (out.why.empty()) out.why = "discarded";
  out.compressing.clear();
  CloseOutput(out);
  if (!out.path.empty()) unlink(out.path.c_str());
}

uint32_t MapColour(const ColorMapObject* map, int index) {
  if (map == nullptr || index >= map->ColorCount) return 0;
  const GifColorType& colour = map->Colors[index];
  return (static_cast<uint32_t>(colour.Red) << 16) | (static_cast<uint32_t>(colour.Green) << 8) | colour.Blue;
}

// Plays a finished file of ours frame by frame into another output of a
// larger size, each frame with its own delay.
bool CopyFramesLarger(const std::string& path, GifOutput& into) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return SetWhy(into, GifWhy(error));
  Picture shown;
  shown.width = gif->SWidth;
  shown.height = gif->SHeight;
  shown.pixels.assign(static_cast<size_t>(shown.width) * shown.height, kNothingShown);
  Screen target;
  std::vector<GifPixelType> line;
  GraphicsControlBlock control{};
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  bool ok = true;
  while (ok && record != TERMINATE_RECORD_TYPE) {
    ok = DGifGetRecordType(gif, &record) != GIF_ERROR;
    if (ok && record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      ok = DGifGetExtension(gif, &code, &block) != GIF_ERROR;
      if (ok && code == GRAPHICS_EXT_FUNC_CODE && block != nullptr)
        ok = DGifExtensionToGCB(block[0], block + 1, &control) != GIF_ERROR;
      while (ok && block != nullptr) ok = DGifGetExtensionNext(gif, &block) != GIF_ERROR;
    } else if (ok && record == IMAGE_DESC_RECORD_TYPE) {
      ok = DGifGetImageDesc(gif) != GIF_ERROR;
      const GifImageDesc& image = gif->Image;
      const ColorMapObject* map = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
      line.resize(static_cast<size_t>(std::max(0, image.Width)));
      for (int y = 0; ok && y < image.Height; ++y) {
        ok = DGifGetLine(gif, line.data(), image.Width) != GIF_ERROR;
        const int row = image.Top + y;
        for (int x = 0; ok && x < image.Width; ++x) {
          const int column = image.Left + x;
          if (line[static_cast<size_t>(x)] == control.TransparentColor || row >= shown.height || column >= shown.width)
            continue;
          shown.pixels[static_cast<size_t>(row) * shown.width + column] = MapColour(map, line[static_cast<size_t>(x)]);
        }
      }
      if (ok) {
        Compose(shown, into.width, into.height, target);
        if (!EncodeFrame(into, target, control.DelayTime, Changes::Whole(into.width, into.height))) {
          DGifCloseFile(gif, &error);
          return false;
        }
      }
      control = GraphicsControlBlock{};
      control.TransparentColor = NO_TRANSPARENT_COLOR;
    }
  }
  if (!ok) SetWhy(into, GifWhy(gif->Error));
  DGifCloseFile(gif, &error);
  return ok;
}

int64_t Hundredths(int64_t ns) { return (ns + kNsPerHundredth / 2) / kNsPerHundredth; }

// The first start of a VGA frame at or after ns.
int64_t FrameStartFrom(int64_t ns) {
  const int64_t frame = FrameNumberAt(ns);
  const int64_t start = FrameStartNs(frame);
  return start < ns ? FrameStartNs(frame + 1) : start;
}

// The last start of a VGA frame at or before ns.
int64_t FrameStartUpTo(int64_t ns) { return FrameStartNs(FrameNumberAt(ns)); }

// The images of a recording are compressed beside it, on threads of its
// own; the images waiting are few, so that memory stays flat.
constexpr int kMostCompressors = 4;

}  // namespace

// The pictures wait in three places before they become GIF frames: the
// latest picture, not yet a frame of its own, since it may last too short
// to be one; the pending frame, whose end is not known yet; and the
// committed frame before it, kept back so that the end of the recording
// can still shorten it and give the last picture a frame long enough.
struct GifRecording::State {
  std::string path;
  std::string temporary;
  WholeFilePlan plan;
  int64_t startNs = 0;
  bool started = false;
  bool finished = false;
  std::string failure;

  int width = 0, height = 0;  // 0 until the first picture
  std::unique_ptr<GifOutput> out = std::make_unique<GifOutput>();

  Screen incoming;
  Screen latest;
  int64_t latestSinceNs = 0;
  bool hasLatest = false;
  Screen pending;
  int64_t pendingBeginNs = 0;
  bool hasPending = false;
  Screen committed;
  int64_t committedBeginNs = 0;
  bool hasCommitted = false;
  int64_t lastShownNs = 0;
  // What is known of the pictures, so that a picture that changed in a
  // small part costs only that part: whether the last picture given was at
  // the recording's size; the box outside which the latest picture's
  // storage equals the pending one while there is no latest picture; and
  // whether the file shows the picture kept before the next one written.
  bool lastGivenFits = false;
  Changes latestStale;
  bool canvasExact = false;

  std::unique_ptr<WorkThreads> compressors;

  Changes Whole() const { return Changes::Whole(width, height); }

  void Fail(const std::string& why) {
    if (!failure.empty()) return;
    failure = "cannot write the recording " + path + ": " + why;
    DiscardOutput(*out);
  }

  bool Writing() const { return started && !finished && failure.empty(); }

  // The frame from beginNs to endNs, in delays counted from the start.
  void WriteFrame(const Screen& screen, int64_t beginNs, int64_t endNs) {
    if (!Writing()) return;
    int64_t delay = Hundredths(endNs - startNs) - Hundredths(beginNs - startNs);
    delay = std::max<int64_t>(delay, kShortestDelay);
    const int64_t parts = (delay + kLongestDelay - 1) / kLongestDelay;
    for (int64_t part = 0; part < parts; ++part) {
      const int64_t partDelay = delay / parts + (part < delay % parts ? 1 : 0);
      const Changes within = !canvasExact ? Whole() : part == 0 ? screen.since : Changes{};
      if (!EncodeFrame(*out, screen, static_cast<int>(partDelay), within)) return Fail(out->why);
      canvasExact = out->exact;
    }
  }

  // The latest picture becomes the pending frame from atNs; the pending one
  // is committed and the committed one written.
  void Commit(int64_t atNs) {
    if (hasCommitted) WriteFrame(committed, committedBeginNs, pendingBeginNs);
    // The latest picture's storage takes the committed one's, two pictures
    // before the new pending one.
    latestStale = hasCommitted ? Union(pending.since, latest.since) : Whole();
    std::swap(committed, pending);
    committedBeginNs = pendingBeginNs;
    hasCommitted = true;
    std::swap(pending, latest);
    pendingBeginNs = atNs;
    hasLatest = false;
  }

  // Where the latest picture can begin a frame: at a VGA frame's start once
  // the pending frame is long enough.
  int64_t LatestFrameStart() const {
    return FrameStartFrom(std::max(latestSinceNs, pendingBeginNs + kShortestFrameNs));
  }

  // Machine time reached atNs with the latest picture still shown.
  void PassTime(int64_t atNs) {
    if (!hasLatest) return;
    const int64_t begin = LatestFrameStart();
    if (begin < atNs) Commit(begin);
  }

  // A picture larger than the recording: the recording takes its size, and
  // what was written so far is written again at that size.
  void Grow(int newWidth, int newHeight) {
    if (out->gif != nullptr) {
      if (!CloseOutput(*out)) return Fail(out->why);
      auto larger = std::make_unique<GifOutput>();
      larger->compressors = compressors.get();
      const std::string growing = temporary + ".grow";
      bool copied = OpenOutput(*larger, growing, newWidth, newHeight) && CopyFramesLarger(temporary, *larger);
      std::string why;
      if (copied && !RenameFile(growing, temporary, why)) copied = SetWhy(*larger, why);
      if (!copied) {
        const std::string why = larger->why;
        DiscardOutput(*larger);
        return Fail(why);
      }
      larger->path = temporary;
      out = std::move(larger);
    } else {
      out->width = newWidth;
      out->height = newHeight;
      out->canvas.assign(static_cast<size_t>(newWidth) * newHeight, kNothingShown);
    }
    for (Screen* screen : {&committed, &pending, &latest}) {
      if (screen->pixels.empty()) continue;
      Picture old{width, height, std::vector<uint32_t>(screen->pixels.begin(), screen->pixels.end())};
      Compose(old, newWidth, newHeight, *screen);
    }
    width = newWidth;
    height = newHeight;
    for (Screen* screen : {&committed, &pending, &latest}) screen->since = Whole();
    latestStale = Whole();
    canvasExact = false;
    lastGivenFits = false;
  }

  void Take(int64_t frameNumber, const Picture& picture, const Changes* changed) {
    if (!Writing() || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
      return;
    const int64_t atNs = std::max({FrameStartNs(frameNumber), startNs, lastShownNs});
    lastShownNs = atNs;
    if (picture.width > width || picture.height > height) {
      Grow(std::max(width, picture.width), std::max(height, picture.height));
      if (!Writing()) return;
    }
    const bool fits = picture.width == width && picture.height == height;
    // Where the picture can differ from the last one given, which is the
    // current one: the latest, or the pending one when there is no latest.
    Changes box = Whole();
    if (changed != nullptr && fits && lastGivenFits && hasPending) {
      box = *changed;
      box.ClipTo(width, height);
    }
    lastGivenFits = fits;
    if (!hasPending) {
      Compose(picture, width, height, pending);
      pending.since = Whole();
      pendingBeginNs = startNs;
      hasPending = true;
      return;
    }
    // Most pictures are the one shown already: compared before any copy.
    if (fits && SameWithin(picture.pixels.data(), (hasLatest ? latest : pending).pixels.data(), width, height, box)) return;
    if (!fits) return TakeComposed(picture, atNs);
    PassTime(atNs);
    if (hasLatest) {
      // The latest picture gives way to this one, unless this one is the
      // pending picture again.
      const Changes sincePending = Union(latest.since, box);
      if (SameWithin(picture.pixels.data(), pending.pixels.data(), width, height, sincePending)) {
        hasLatest = false;
        latestStale = latest.since;
        return;
      }
      CopyWithin(picture.pixels.data(), latest.pixels.data(), width, height, box);
      latest.since = sincePending;
      latestSinceNs = atNs;
      return;
    }
    if (latest.pixels.size() != pending.pixels.size()) {
      latest.pixels.resize(pending.pixels.size());
      latestStale = Whole();
    }
    CopyWithin(pending.pixels.data(), latest.pixels.data(), width, height, Outside(latestStale, box));
    CopyWithin(picture.pixels.data(), latest.pixels.data(), width, height, box);
    latest.placed = {0, 0, width, height};
    latest.since = box;
    latestSinceNs = atNs;
    hasLatest = true;
  }

  // A picture smaller than the recording, scaled into it.
  void TakeComposed(const Picture& picture, int64_t atNs) {
    Compose(picture, width, height, incoming);
    incoming.since = Whole();
    latestStale = Whole();
    if (incoming.pixels == (hasLatest ? latest : pending).pixels) return;
    PassTime(atNs);
    if (incoming.pixels == pending.pixels) {
      hasLatest = false;
      return;
    }
    std::swap(latest, incoming);
    latestSinceNs = atNs;
    hasLatest = true;
  }

  // The picture that stands at the end gets a last frame of 20 ms: from
  // the last VGA frame that leaves it that long, taken from the frame
  // before, or in that frame's place when it would become too short.
  void Finish(int64_t endNs) {
    if (!hasPending) return Fail("no picture was shown");
    const int64_t lastStart = FrameStartUpTo(endNs - kShortestFrameNs);
    if (hasLatest) {
      const int64_t begin = LatestFrameStart();
      if (begin <= endNs - kShortestFrameNs) {
        Commit(begin);
      } else if (lastStart >= pendingBeginNs + kShortestFrameNs) {
        Commit(lastStart);
      } else {
        latest.since = Union(pending.since, latest.since);
        std::swap(pending, latest);
        hasLatest = false;
      }
    }
    if (hasCommitted && endNs - pendingBeginNs < kShortestFrameNs) {
      if (lastStart >= committedBeginNs + kShortestFrameNs) {
        pendingBeginNs = lastStart;
      } else {
        pending.since = Union(committed.since, pending.since);
        pendingBeginNs = committedBeginNs;
        hasCommitted = false;
      }
    }
    if (hasCommitted) WriteFrame(committed, committedBeginNs, pendingBeginNs);
    WriteFrame(pending, pendingBeginNs, endNs);
  }
};

GifRecording::GifRecording() : state_(std::make_unique<State>()) {}

GifRecording::~GifRecording() {
  if (state_->Writing()) DiscardOutput(*state_->out);
}

bool GifRecording::Start(const std::string& path, int64_t startNs, std::string& error) {
  if (state_->started) {
    error = "cannot record " + path + ": a recording was already started";
    return false;
  }
  State& s = *state_;
  s.started = true;
  s.path = path;
  std::string why;
  // The file is read back while it is written (when it grows to a larger
  // size), so it is always a file of its own, never written in place.
  if (!PlanWholeFile(path, s.plan, why) || s.plan.inPlace) {
    s.failure = "cannot write the recording " + path + ": " + (why.empty() ? "it is not a regular file" : why);
    error = s.failure;
    return false;
  }
  s.temporary = s.plan.temporary;
  s.startNs = startNs;
  s.lastShownNs = startNs;
  if (!OpenOutput(*s.out, s.temporary, 0, 0)) {
    s.failure = "cannot write the recording " + path + ": " + s.out->why;
    error = s.failure;
    return false;
  }
  const int cores = WorkThreads::HostCores();
  if (cores > 1) {
    const int compressors = std::min(cores - 1, kMostCompressors);
    s.compressors = std::make_unique<WorkThreads>(compressors, static_cast<size_t>(2 * compressors));
    s.out->compressors = s.compressors.get();
  }
  return true;
}

void GifRecording::Show(int64_t frameNumber, const Picture& picture) {
  state_->Take(frameNumber, picture, nullptr);
}

void GifRecording::Show(int64_t frameNumber, const Picture& picture, const PictureChanges& changed) {
  state_->Take(frameNumber, picture, &changed);
}

bool GifRecording::Finish(int64_t endNs, std::string& error) {
  State& s = *state_;
  if (s.Writing()) {
    s.Finish(std::max(endNs, s.lastShownNs));
    if (s.failure.empty() && !CloseOutput(*s.out)) s.Fail(s.out->why);
    std::string why;
    if (s.failure.empty() && !FinishWholeFile(s.plan, why)) s.Fail(why);
  } else if (s.failure.empty()) {
    error = s.started ? "the recording " + s.path + " was finished already" : "no recording was started";
    return false;
  }
  s.finished = true;
  error = s.failure;
  return s.failure.empty();
}

bool GifRecording::Recording() const { return state_->Writing(); }

const std::string& GifRecording::Failure() const { return state_->failure; }
