// Bytes per second that AnsiFeed draws into the headless console (every
// modelled machine cost free), and libvterm on the same bytes writing to an
// 80x25 screen. Three inputs: typical ANSI art, plain text, and a stream of
// malformed sequences.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DARTPACK_TESTS=OFF
//   cmake --build build-bench -j8 --target ansi_feed_bench
//   build-bench/bench/ansi/ansi_feed_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The console is reached through many small calls into the machine, so the
// figures depend on link-time optimisation (without it, about half).
#include <benchmark/benchmark.h>

extern "C" {
#include <vterm.h>
}

#include <cstdint>
#include <string>

#include "artview/ansi/ansi_terminal.h"
#include "pcservices/power_on.h"
#include "pcservices/text_console.h"

namespace {

constexpr size_t kInputBytes = 256 * 1024;

// A fixed-seed generator so that every run sees the same bytes.
struct Lcg {
  uint32_t state;
  uint32_t Next(uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  }
};

// Rows of art as art editors save them: colour changes every few cells,
// runs of blanks written as cursor-forward, shaded and solid blocks, box
// drawing, each row ended by CR LF.
std::string TypicalArt() {
  static const uint8_t kBlocks[] = {0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB0, 0xB1, 0xB2};
  static const uint8_t kBox[] = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xCD, 0xBA, 0xC9, 0xBB};
  Lcg random{1993};
  std::string art = "\x1b[0m\x1b[2J";
  while (art.size() < kInputBytes) {
    int column = 1;
    while (column < 76) {
      switch (random.Next(6)) {
        case 0: {  // a colour change, often with bold or a background
          art += "\x1b[";
          if (random.Next(3) == 0) art += "0;";
          if (random.Next(2) == 0) art += "1;";
          art += std::to_string(30 + random.Next(8));
          if (random.Next(3) == 0) {
            art += ';';
            art += std::to_string(40 + random.Next(8));
          }
          art += "m";
          break;
        }
        case 1: {  // blanks skipped
          const int n = 1 + static_cast<int>(random.Next(9));
          art += "\x1b[";
          art += std::to_string(n);
          art += 'C';
          column += n;
          break;
        }
        case 2:
        case 3: {  // a run of blocks
          const int n = 1 + static_cast<int>(random.Next(6));
          const char block = static_cast<char>(kBlocks[random.Next(sizeof kBlocks)]);
          art.append(static_cast<size_t>(n), block);
          column += n;
          break;
        }
        case 4: {  // box drawing
          const int n = 1 + static_cast<int>(random.Next(5));
          for (int i = 0; i < n; ++i) art += static_cast<char>(kBox[random.Next(sizeof kBox)]);
          column += n;
          break;
        }
        default: {  // lettering
          const int n = 1 + static_cast<int>(random.Next(4));
          for (int i = 0; i < n; ++i) art += static_cast<char>('A' + random.Next(26));
          column += n;
          break;
        }
      }
    }
    art += "\r\n";
  }
  return art;
}

std::string PlainText() {
  static const char* kWords[] = {"the", "pack", "viewer", "shows", "each", "piece", "of", "art",
                                 "in", "sixteen", "colours", "on", "a", "text", "screen"};
  Lcg random{486};
  std::string text;
  while (text.size() < kInputBytes) {
    size_t lineStart = text.size();
    while (text.size() - lineStart < 70) {
      text += kWords[random.Next(15)];
      text += ' ';
    }
    text += "\r\n";
  }
  return text;
}

// Sequences that the interpreter shows as text: private modes, letters it
// does not know, ESC without '[', three-digit parameters, over-long
// parameter runs, sequences cut short by ESC, '[' or a control character;
// rows end with CR LF before they would wrap.
std::string MalformedSequences() {
  static const char* kPieces[] = {"\x1b[?25h", "\x1b[?7l",   "\x1b[2;3x", "\x1b(B",      "\x1b" "7",
                                  "\x1b[1234m", "\x1b[100;5H", "\x1b[12\x1b", "\x1b[3\b",   "\x1b[[0m",
                                  "\x1b[5E",    "\x1b[=3h",    "\x1b[1;2M",  "\x1b[38;5;208m"};
  Lcg random{27};
  std::string text;
  size_t rowStart = 0;
  while (text.size() < kInputBytes) {
    std::string piece;
    if (random.Next(8) == 0)
      piece = "\x1b[" + std::string(49, static_cast<char>('0' + random.Next(10)));  // one past the limit
    else
      piece = kPieces[random.Next(sizeof kPieces / sizeof kPieces[0])];
    if (text.size() - rowStart + piece.size() > 78) {
      text += "\r\n";
      rowStart = text.size();
    }
    text += piece;
  }
  return text;
}

const std::string& Input(int which) {
  static const std::string inputs[] = {TypicalArt(), PlainText(), MalformedSequences()};
  return inputs[which];
}

void StartHeadlessMachine() {
  static NullMachineHost nobody;  // nothing is shown or paced
  PowerOn(&nobody, 0);
  SelectTextMode(3);
  SetBreakEnabled(false);
  AnsiReset();
}

void BM_AnsiFeed(benchmark::State& state) {
  const std::string& bytes = Input(static_cast<int>(state.range(0)));
  StartHeadlessMachine();
  for (auto _ : state) {
    for (char c : bytes) AnsiFeed(static_cast<uint8_t>(c));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_Libvterm(benchmark::State& state) {
  const std::string& bytes = Input(static_cast<int>(state.range(0)));
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);  // 8-bit bytes, as the art files hold them
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    vterm_input_write(vt, bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  vterm_free(vt);
}

void InputNames(benchmark::internal::Benchmark* b) {
  b->ArgName("input");
  b->Arg(0)->Arg(1)->Arg(2);
}

}  // namespace

// input 0: typical art, 1: plain text, 2: malformed sequences.
BENCHMARK(BM_AnsiFeed)->Apply(InputNames);
BENCHMARK(BM_Libvterm)->Apply(InputNames);

BENCHMARK_MAIN();
