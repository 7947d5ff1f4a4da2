// Builds the intro's picture from the logo description and writes it as a
// C++ source file holding the 64,000 bytes.
//
//   make_intro_picture LOGO.txt OUTPUT.cpp
//
// The frame rings and the weave background follow fixed rules; the logo
// comes from the description. The tool refuses to write a picture whose logo
// leaves its box or uses an index outside the logo's range.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "picintro/colour_cycling.h"
#include "picintro/intro_picture.h"

namespace {

struct Point {
  double x, y;
};
using Polygon = std::vector<Point>;

struct Placement {
  std::string letter;
  int x, y, indexShift;
};

struct LogoDescription {
  int rampFirst = kLogoFirstIndex, rampLast = kLogoFirstIndex;
  int outlineWidth = 0, outlineShift = 0;
  int extrusionDepth = 0, extrusionShift = 0;
  std::map<std::string, std::vector<Polygon>> letters;
  std::vector<Placement> placements;
};

bool Fail(const std::string& where, const std::string& why) {
  std::fprintf(stderr, "make_intro_picture: %s: %s\n", where.c_str(), why.c_str());
  return false;
}

bool ParsePoint(const std::string& word, Point& point) {
  int x, y;
  char comma;
  std::istringstream in(word);
  if (!(in >> x >> comma >> y) || comma != ',') return false;
  point = {double(x), double(y)};
  return true;
}

// One keyword per line, as the description's header lists them.
bool ReadDescription(const std::string& path, LogoDescription& logo) {
  std::ifstream file(path);
  if (!file) return Fail(path, "cannot be read");
  std::string line, currentLetter;
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string where = path + ":" + std::to_string(number);
    std::istringstream in(line);
    std::string keyword;
    if (!(in >> keyword) || keyword[0] == '#') continue;
    if (keyword == "ramp") {
      if (!(in >> logo.rampFirst >> logo.rampLast)) return Fail(where, "ramp FIRST LAST");
    } else if (keyword == "outline") {
      if (!(in >> logo.outlineWidth >> logo.outlineShift)) return Fail(where, "outline WIDTH SHIFT");
    } else if (keyword == "extrude") {
      if (!(in >> logo.extrusionDepth >> logo.extrusionShift)) return Fail(where, "extrude DEPTH SHIFT");
    } else if (keyword == "letter") {
      if (!(in >> currentLetter)) return Fail(where, "letter NAME");
      logo.letters[currentLetter];
    } else if (keyword == "shape") {
      if (currentLetter.empty()) return Fail(where, "shape before any letter");
      Polygon polygon;
      for (std::string word; in >> word;) {
        Point point;
        if (!ParsePoint(word, point)) return Fail(where, "not a point X,Y: " + word);
        polygon.push_back(point);
      }
      if (polygon.size() < 3) return Fail(where, "a shape needs three points at least");
      logo.letters[currentLetter].push_back(polygon);
    } else if (keyword == "place") {
      Placement placement;
      if (!(in >> placement.letter >> placement.x >> placement.y >> placement.indexShift))
        return Fail(where, "place NAME X Y SHIFT");
      if (!logo.letters.count(placement.letter)) return Fail(where, "no letter " + placement.letter);
      logo.placements.push_back(placement);
    } else {
      return Fail(where, "unknown keyword " + keyword);
    }
  }
  return true;
}

// Even-odd rule at the point.
bool Inside(const Polygon& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

constexpr int kWidth = kFrameBufferWidth;
constexpr int kHeight = kFrameBufferHeight;
constexpr int kNothing = -1;

// The ramp index that the diagonal of the logo box gives the pixel: the
// first at the box's top left corner, the last at its bottom right.
int RampAt(const LogoDescription& logo, int x, int y) {
  const int diagonalSpan = (kLogoRight - kLogoLeft) + (kLogoBottom - kLogoTop);
  const int diagonal = (x - kLogoLeft) + (y - kLogoTop);
  const int rampSpan = logo.rampLast - logo.rampFirst;
  return logo.rampFirst + (diagonal * rampSpan + diagonalSpan / 2) / diagonalSpan;
}

// The face index of every pixel that some letter covers, kNothing elsewhere.
std::vector<int> DrawFaces(const LogoDescription& logo) {
  std::vector<int> faces(kFrameBufferSize, kNothing);
  for (const Placement& placement : logo.placements)
    for (const Polygon& shape : logo.letters.at(placement.letter))
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          if (!Inside(shape, x - placement.x + 0.5, y - placement.y + 0.5)) continue;
          faces[x + kWidth * y] = RampAt(logo, x, y) + placement.indexShift;
        }
  return faces;
}

// The index SHIFT entries further round the ramp, or SHIFT back where that
// would leave the logo's range: a hue at the same distance either way.
int Distant(int index, int shift) { return index + shift <= kLogoLastIndex ? index + shift : index - shift; }

// Pixels round the faces, within a round brush of the outline's width, take
// the index of the nearest face pixel moved by the outline's shift.
std::vector<int> DrawOutlines(const LogoDescription& logo, const std::vector<int>& faces) {
  std::vector<int> logoPixels = faces;
  const int w = logo.outlineWidth;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (faces[x + kWidth * y] != kNothing) continue;
      int best = kNothing, bestDistance = w * w + w + 1;
      for (int dy = -w; dy <= w; ++dy)
        for (int dx = -w; dx <= w; ++dx) {
          const int nx = x + dx, ny = y + dy, distance = dx * dx + dy * dy;
          if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight || distance >= bestDistance) continue;
          if (faces[nx + kWidth * ny] == kNothing) continue;
          best = faces[nx + kWidth * ny];
          bestDistance = distance;
        }
      if (best != kNothing) logoPixels[x + kWidth * y] = Distant(best, logo.outlineShift);
    }
  return logoPixels;
}

// Behind faces and outlines: a solid extrusion towards the bottom right,
// the pixels that the logo covers when moved by (k, k) for k = 1..depth.
// Its hue follows the diagonal where it falls.
void DrawExtrusion(const LogoDescription& logo, std::vector<int>& logoPixels) {
  const std::vector<int> front = logoPixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (front[x + kWidth * y] != kNothing) continue;
      for (int k = 1; k <= logo.extrusionDepth; ++k) {
        const int sx = x - k, sy = y - k;
        if (sx < 0 || sy < 0 || front[sx + kWidth * sy] == kNothing) continue;
        logoPixels[x + kWidth * y] = RampAt(logo, x, y) + logo.extrusionShift;
        break;
      }
    }
}

int FrameRing(int x, int y) { return std::min(std::min(x, y), std::min(kWidth - 1 - x, kHeight - 1 - y)); }

bool ComposePicture(const std::vector<int>& logoPixels, std::vector<uint8_t>& picture) {
  picture.assign(kFrameBufferSize, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int ring = FrameRing(x, y);
      const int logoIndex = logoPixels[x + kWidth * y];
      uint8_t& pixel = picture[x + kWidth * y];
      if (ring < kFrameRings) {
        pixel = kFrameRingIndex[ring];
        if (logoIndex != kNothing) return Fail("logo", "reaches into the frame");
      } else if (logoIndex != kNothing) {
        const std::string where = "logo pixel " + std::to_string(x) + "," + std::to_string(y);
        if (x < kLogoLeft || x > kLogoRight || y < kLogoTop || y > kLogoBottom)
          return Fail(where, "lies outside the logo box");
        if (logoIndex < kLogoFirstIndex || logoIndex > kLogoLastIndex)
          return Fail(where, "index " + std::to_string(logoIndex) + " is outside the logo's range");
        pixel = static_cast<uint8_t>(logoIndex);
      } else {
        pixel = static_cast<uint8_t>(WeaveTile(x % 8, y % 8));
      }
    }
  return true;
}

bool WriteSource(const std::string& path, const std::vector<uint8_t>& picture) {
  std::ofstream out(path);
  if (!out) return Fail(path, "cannot be written");
  out << "// Made by make_intro_picture from the logo description; do not edit.\n"
         "#include \"picintro/intro_picture.h\"\n\n"
         "const uint8_t IntroPicture[kFrameBufferSize] = {\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) out << int(picture[x + kWidth * y]) << ',';
    out << '\n';
  }
  out << "};\n";
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_intro_picture LOGO.txt OUTPUT.cpp\n");
    return 2;
  }
  LogoDescription logo;
  if (!ReadDescription(argv[1], logo)) return 1;
  std::vector<int> logoPixels = DrawOutlines(logo, DrawFaces(logo));
  DrawExtrusion(logo, logoPixels);
  std::vector<uint8_t> picture;
  if (!ComposePicture(logoPixels, picture) || !WriteSource(argv[2], picture)) return 1;
  return 0;
}
