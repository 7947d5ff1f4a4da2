// The viewer as a user runs it: headless, in a copy of the demo pack, with
// the scenarios of data/ whose shots must match the expected cells.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(work / "out"); }
  fs::path CopyOfThePack() {
    fs::copy(DEMO_PACK_PATH, work / "pack", fs::copy_options::recursive);
    return work / "pack";
  }
  ProgramRun Run(const fs::path& folder, const std::string& scenario) {
    return RunHeadless(ARTVIEW_PATH, folder.string(), scenario, {{"PCSERVICES_OUT", (work / "out").string()}});
  }
  ScratchFolder scratch;
  const fs::path work{scratch.path()};
};

TEST_F(EndToEndTest, ScenariosMatchTheirExpectedShots) {
  const fs::path data = VIEWER_DATA_DIR;
  for (const auto& file : fs::directory_iterator(data)) {
    if (file.path().extension() != ".scenario") continue;
    const std::string name = file.path().stem().string();
    fs::remove_all(work / "pack");
    ProgramRun run = Run(CopyOfThePack(), ReadFileBytes(file.path().string()));
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.standardError;
    int compared = 0;
    for (const auto& expected : fs::directory_iterator(data / "expected")) {
      const std::string shot = expected.path().filename().string();
      if (expected.path().extension() != ".cells" || !shot.starts_with(name + "-")) continue;
      EXPECT_EQ(ReadFileBytes((work / "out" / shot).string()), ReadFileBytes(expected.path().string()))
          << shot << " differs; look at " << (work / "out").string() << " or regenerate with data/regenerate.sh";
      ++compared;
    }
    EXPECT_GT(compared, 0) << name << " has no expected shots";
  }
}

TEST_F(EndToEndTest, QuitShowsTheClosingScreen) {
  // The first key ends the opening screen and never reaches the menu;
  // Ctrl-Break at the menu only draws it again.
  ProgramRun run = Run(CopyOfThePack(), "key q\nidle\nkey Ctrl-Break\nidle\nkey q\n");
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_NE(run.standardOutput.find("VELTiX ANSI Viewer - Pack 1-30-93 - A rush job viewer"), std::string::npos);
  EXPECT_NE(run.standardOutput.find("-Tarko       -  \"I'll be back\""), std::string::npos);
  EXPECT_NE(run.trace.find("cursor shown"), std::string::npos);
}

TEST_F(EndToEndTest, BadCatalogueFilesEndWithTheirErrorNumber) {
  enum class Kind { Missing, Folder, Fifo };
  struct Case {
    const char* name;
    Kind kind;
    int exitCode;
    const char* report;
  };
  for (const Case& c : {Case{"missing", Kind::Missing, 2, "Runtime error 002 at "},
                        Case{"a folder", Kind::Folder, 5, "Runtime error 005 at "},
                        Case{"a FIFO", Kind::Fifo, 5, "Runtime error 005 at "}}) {
    const fs::path folder = work / c.name;
    fs::create_directories(folder);
    fs::copy_file(fs::path(DEMO_PACK_PATH) / "OPENER.VLX", folder / "OPENER.VLX");
    if (c.kind == Kind::Folder) fs::create_directories(folder / "CONFIG.DAT");
    if (c.kind == Kind::Fifo) {
      ASSERT_EQ(mkfifo((folder / "CONFIG.DAT").c_str(), 0644), 0);
    }
    ProgramRun run = Run(folder, "key q\n");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_TRUE(run.standardOutput.starts_with(c.report)) << c.name << ": " << run.standardOutput;
  }
}

// A catalogue without end (a terabyte of zeros, with no line end in it)
// takes machine time to read, so the run ends by the limit.
TEST_F(EndToEndTest, ACatalogueWithoutEndEndsByTheLimit) {
  const fs::path folder = work / "huge";
  fs::create_directories(folder);
  std::ofstream(folder / "CONFIG.DAT").close();
  fs::resize_file(folder / "CONFIG.DAT", uintmax_t{1} << 40);
  ProgramRun run = RunHeadless(ARTVIEW_PATH, folder.string(), "key q\n", {{"PCSERVICES_LIMIT_MS", "3000"}});
  EXPECT_EQ(run.exitCode, 124);
  EXPECT_NE(run.standardError.find("PCSERVICES_LIMIT_MS"), std::string::npos) << run.standardError;
}

// The beeps of S and F as the trace records them (times in milliseconds):
// 500 Hz and 2000 Hz, each off again 30 ms later.
TEST_F(EndToEndTest, SlowAndFastBeepInTheTrace) {
  ProgramRun run = Run(CopyOfThePack(), "key Enter\nidle\nkey S\nidle\nkey F\nidle\nkey q\n");
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  auto timeOf = [&](const std::string& event, size_t from) -> std::pair<double, size_t> {
    size_t at = run.trace.find(event, from);
    if (at == std::string::npos) return {-1, std::string::npos};
    size_t lineStart = run.trace.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    return {std::stod(run.trace.substr(lineStart, at - lineStart)), at};
  };
  auto [slowOn, slowAt] = timeOf(" tone 500\n", 0);
  auto [slowOff, slowOffAt] = timeOf(" tone off\n", slowAt);
  auto [fastOn, fastAt] = timeOf(" tone 2000\n", slowOffAt);
  auto [fastOff, fastOffAt] = timeOf(" tone off\n", fastAt);
  ASSERT_NE(fastOffAt, std::string::npos) << run.trace;
  EXPECT_NEAR(slowOff - slowOn, 30.0, 1.5) << run.trace;
  EXPECT_NEAR(fastOff - fastOn, 30.0, 1.5) << run.trace;
}

}  // namespace
