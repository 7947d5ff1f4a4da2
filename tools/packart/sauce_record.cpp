#include "tools/packart/sauce_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace packart {

namespace {

constexpr uint8_t kDataTypeCharacter = 1, kFileTypeAnsi = 1;
constexpr uint8_t kNonBlinkFlag = 1, kNineDotCellsFlag = 2 << 1;

// A fixed-width text field, blank-padded; longer texts are a mistake in the
// pack, not something to cut silently.
void AppendField(std::string& out, const std::string& text, size_t width, char pad = ' ') {
  if (text.size() > width) {
    std::fprintf(stderr, "packart: \"%s\" is longer than its %zu-character field\n", text.c_str(), width);
    std::exit(1);
  }
  out += text + std::string(width - text.size(), pad);
}

void AppendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

std::string SauceRecord(const SauceFields& fields, size_t artBytes) {
  std::string out = "\x1a";
  if (!fields.comments.empty()) {
    out += "COMNT";
    for (const std::string& line : fields.comments) AppendField(out, line, 64);
  }
  out += "SAUCE00";
  AppendField(out, fields.title, 35);
  AppendField(out, fields.author, 20);
  AppendField(out, fields.group, 20);
  AppendField(out, fields.date, 8);
  AppendLittleEndian(out, static_cast<uint32_t>(artBytes), 4);
  out += static_cast<char>(kDataTypeCharacter);
  out += static_cast<char>(kFileTypeAnsi);
  AppendLittleEndian(out, static_cast<uint32_t>(fields.columns), 2);
  AppendLittleEndian(out, static_cast<uint32_t>(fields.rows), 2);
  AppendLittleEndian(out, 0, 2);
  AppendLittleEndian(out, 0, 2);
  out += static_cast<char>(fields.comments.size());
  out += static_cast<char>((fields.iceColours ? kNonBlinkFlag : 0) | kNineDotCellsFlag);
  AppendField(out, "IBM VGA", 22, '\0');
  return out;
}

}  // namespace packart
