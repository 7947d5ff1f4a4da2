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

void FeedOurs(const std::string& bytes) {
  for (char c : bytes) AnsiFeed(static_cast<uint8_t>(c));
}

[[gnu::noinline]] void CountedPasses(VTerm* terminal, const std::string& bytes) {
  for (int pass = 0; pass < kCountedPasses; ++pass) {
    if (terminal)
      WriteInChunks(terminal, bytes);
    else
      FeedOurs(bytes);
  }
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
    for (int pass = 0; pass < kUncountedPasses; ++pass) {
      if (terminal)
        WriteInChunks(terminal, input.bytes);
      else
        FeedOurs(input.bytes);
    }
    CountedPasses(terminal, input.bytes);
    if (terminal) vterm_free(terminal);
    std::printf("%zu bytes counted\n", input.bytes.size() * kCountedPasses);
    return 0;
  }
  std::fprintf(stderr, "ansi_feed_count: no input named %s\n", argv[2]);
  return 2;
}
