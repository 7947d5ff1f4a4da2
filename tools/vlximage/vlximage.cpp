// vlximage: plays an ANSI source through the viewer's own interpreter on an
// emulated PC without a frontend and writes the text screen it leaves as a
// 4015-byte screen image: a 7-byte memory-image header (0xFD, then segment
// 0xB800, offset 0 and length 4000 as little-endian words), the 4000 cell
// bytes and an 8-byte trailer.
//
//   vlximage SOURCE.ANS IMAGE.VLX
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "artview/ansi/ansi_terminal.h"
#include "artview/menu.h"
#include "pcservices/dos_files.h"
#include "pcservices/machine.h"
#include "pcservices/text_console.h"
#include "pcservices/vga_services.h"

namespace {

constexpr uint8_t kImageHeader[7] = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
constexpr uint8_t kImageTrailer[8] = {'A', 'R', 'T', 'P', 'A', 'C', 'K', 0x1A};
static_assert(sizeof kImageHeader == kScreenImageHeaderBytes && sizeof kImageTrailer == kScreenImageTrailerBytes,
              "the viewer reads the image it writes");

// Nobody watches this machine: time only passes, keys never come.
class NoFrontend final : public MachineHost {
 public:
  void Sync(SyncReason reason) override {
    if (reason == SyncReason::ProgramIdle) {
      std::fprintf(stderr, "vlximage: the source made the machine wait for a key\n");
      std::exit(1);
    }
    SetNextSyncTimeNs(INT64_MAX);
  }
  void Event(const MachineEvent&) override {}
  [[noreturn]] void EndProgram(int exitCode) override {
    std::fprintf(stderr, "vlximage: the machine stopped with exit code %d\n", exitCode);
    std::exit(1);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vlximage SOURCE.ANS IMAGE.VLX\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vlximage: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  static NoFrontend host;
  InstallMachineHost(&host);
  SetMachineSpeed(0);
  ResetMachine();
  SetNextSyncTimeNs(INT64_MAX);
  StartConsole();
  SelectTextMode(kVideoModeText);
  AnsiReset();
  // As the viewer plays a file: a Ctrl-Z ends it.
  for (uint8_t byte : source) {
    if (byte == kDosEndOfText) break;
    AnsiFeed(byte);
  }

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(kImageHeader), sizeof kImageHeader);
  out.write(reinterpret_cast<const char*>(TextCells()), kTextScreenBytes);
  out.write(reinterpret_cast<const char*>(kImageTrailer), sizeof kImageTrailer);
  if (!out.flush()) {
    std::fprintf(stderr, "vlximage: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
