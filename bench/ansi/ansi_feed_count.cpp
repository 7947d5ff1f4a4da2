// ansi_feed_count: one input fed to the interpreter or to libvterm as
// ansi_feed_bench feeds it, made to be counted by valgrind's callgrind,
// whose instruction counts, unlike times, are the same in every run:
// two passes that are not counted, then kCountedPasses in CountedPasses,
// the function that count_instructions.sh has callgrind collect.
//
//   ansi_feed_count ours|libvterm INPUT
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "artview/ansi/ansi_terminal.h"
#include "bench/ansi/feed_inputs.h"
#include "bench/ansi/vterm_screen.h"

namespace {

constexpr int kUncountedPasses = 2;
constexpr int kCountedPasses = 4;

// The bytes fed so many times to libvterm, or to ours without a terminal.
void FeedPasses(VTerm* terminal, const std::string& bytes, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    if (terminal)
      WriteInChunks(terminal, bytes);
    else
      FeedInWrites(bytes);
  }
}

[[gnu::noinline]] void CountedPasses(VTerm* terminal, const std::string& bytes) {
  FeedPasses(terminal, bytes, kCountedPasses);
}

}  // namespace

int main(int argc, char** argv) {
  const bool ours = argc == 3 && std::strcmp(argv[1], "ours") == 0;
  if (argc != 3 || (!ours && std::strcmp(argv[1], "libvterm") != 0)) {
    std::fprintf(stderr, "usage: ansi_feed_count ours|libvterm INPUT\n");
    return 2;
  }
  for (const Input& input : Inputs()) {
    if (input.name != std::string(argv[2])) continue;
    VTerm* terminal = nullptr;
    if (ours)
      StartHeadlessMachine();
    else
      terminal = NewArtTerminal();
    FeedPasses(terminal, input.bytes, kUncountedPasses);
    CountedPasses(terminal, input.bytes);
    if (terminal) vterm_free(terminal);
    std::printf("%zu bytes counted\n", input.bytes.size() * kCountedPasses);
    return 0;
  }
  std::fprintf(stderr, "ansi_feed_count: no input named %s\n", argv[2]);
  return 2;
}
