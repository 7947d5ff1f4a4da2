// The records behind the demo pack's art: where each field lies, and that
// every piece the catalogue names carries one that agrees with its entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/packart/sauce_record.h"

namespace {

namespace fs = std::filesystem;
using packart::SauceFields;
using packart::SauceRecord;

constexpr size_t kRecordBytes = 128, kCommentBytes = 64;

uint32_t LittleEndian(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value * 256 + static_cast<uint8_t>(bytes[at + i]);
  return value;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

TEST(SauceRecordTest, FieldsLieAtTheirOffsets) {
  SauceFields fields{"Neon diner", "Tarko", "VELTiX", "19930130", 80, 104, true, {"first line", "second"}};
  const std::string bytes = SauceRecord(fields, 70000);
  ASSERT_EQ(bytes.size(), 1 + 5 + 2 * kCommentBytes + kRecordBytes);
  EXPECT_EQ(bytes[0], '\x1a');
  EXPECT_EQ(bytes.substr(1, 5), "COMNT");
  EXPECT_EQ(bytes.substr(6, kCommentBytes), "first line" + std::string(54, ' '));
  const std::string record = bytes.substr(bytes.size() - kRecordBytes);
  EXPECT_EQ(record.substr(0, 7), "SAUCE00");
  EXPECT_EQ(record.substr(7, 35), "Neon diner" + std::string(25, ' '));
  EXPECT_EQ(record.substr(42, 20), "Tarko" + std::string(15, ' '));
  EXPECT_EQ(record.substr(62, 20), "VELTiX" + std::string(14, ' '));
  EXPECT_EQ(record.substr(82, 8), "19930130");
  EXPECT_EQ(LittleEndian(record, 90, 4), 70000u);
  EXPECT_EQ(record[94], 1) << "character data";
  EXPECT_EQ(record[95], 1) << "ANSI";
  EXPECT_EQ(LittleEndian(record, 96, 2), 80u);
  EXPECT_EQ(LittleEndian(record, 98, 2), 104u);
  EXPECT_EQ(record[104], 2) << "comment lines";
  EXPECT_EQ(record[105] & 1, 1) << "iCE colours";
  EXPECT_EQ(Trimmed(record.substr(106, 22)), "IBM VGA");
}

TEST(SauceRecordTest, WithoutCommentsTheRecordFollowsTheCtrlZ) {
  const std::string bytes = SauceRecord(SauceFields{"Sunset", "Glimmerfox", "VELTiX", "19930130"}, 12);
  ASSERT_EQ(bytes.size(), 1 + kRecordBytes);
  EXPECT_EQ(bytes.substr(1, 7), "SAUCE00");
  EXPECT_EQ(bytes[1 + 104], 0);
  EXPECT_EQ(bytes[1 + 105] & 1, 0) << "blinking, as the VGA starts";
}

struct Entry {
  std::string fileName, description;
};

std::vector<Entry> CatalogueEntries() {
  const std::string text = ReadFileBytes((fs::path(DEMO_PACK_PATH) / "CONFIG.DAT").string());
  std::vector<Entry> entries;
  bool header = true;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    if (header) {
      header = !line.starts_with("#B");
      continue;
    }
    const size_t comma = line.find(',');
    entries.push_back({line.substr(0, comma), line.substr(comma + 1)});
  }
  return entries;
}

TEST(DemoPackTest, EveryPieceEndsWithARecordThatAgreesWithItsEntry) {
  int pieces = 0, iceColours = 0;
  for (const Entry& entry : CatalogueEntries()) {
    const fs::path file = fs::path(DEMO_PACK_PATH) / entry.fileName;
    if (entry.fileName.empty() || !fs::exists(file)) continue;  // headings, the piece that never came
    ++pieces;
    const std::string bytes = ReadFileBytes(file.string());
    ASSERT_GT(bytes.size(), kRecordBytes) << entry.fileName;
    const std::string record = bytes.substr(bytes.size() - kRecordBytes);
    ASSERT_EQ(record.substr(0, 7), "SAUCE00") << entry.fileName;
    const size_t comments = static_cast<uint8_t>(record[104]);
    const size_t artBytes = bytes.size() - kRecordBytes - (comments ? 5 + comments * kCommentBytes : 0) - 1;
    EXPECT_EQ(bytes.find('\x1a'), artBytes) << entry.fileName << ": the art ends at its Ctrl-Z";
    EXPECT_EQ(LittleEndian(record, 90, 4), artBytes) << entry.fileName;
    if (comments) EXPECT_EQ(bytes.substr(artBytes + 1, 5), "COMNT") << entry.fileName;
    EXPECT_FALSE(Trimmed(record.substr(7, 35)).empty()) << entry.fileName << " has no title";
    EXPECT_EQ(Trimmed(record.substr(62, 20)), "VELTiX") << entry.fileName;
    const std::string author = Trimmed(record.substr(42, 20));
    EXPECT_TRUE(entry.description.ends_with(" " + author)) << entry.fileName << ": the menu names " << author;
    if (record[105] & 1) {
      ++iceColours;
      EXPECT_NE(entry.description.find("iCE"), std::string::npos) << entry.fileName << " should say it wants iCE colours";
      EXPECT_NE(bytes.find(";5;4"), std::string::npos) << entry.fileName << " has no bright background";
    }
  }
  EXPECT_GE(pieces, 10);
  EXPECT_EQ(iceColours, 1);
}

}  // namespace
