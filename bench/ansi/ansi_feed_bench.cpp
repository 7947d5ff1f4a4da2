// Bytes per second that AnsiFeed draws into the headless console (at the
// 486's speed, machine time advancing by the modelled costs as in the
// viewer's fast display, on a host that never takes control), against
// libvterm on the same bytes, written
// as a terminal receives them (4 KB writes) into an 80x25 screen that keeps
// its cells. Inputs: the demo pack's pieces as their editor saved them (all
// twelve, and the two tall ones that scroll), generated art of the same
// kind, plain text, and a stream of malformed sequences. Each is measured
// five times by default; the table at the end gives the medians and how
// many times as fast as libvterm the interpreter is.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DARTPACK_TESTS=OFF
//   cmake --build build-bench -j8 --target ansi_feed_bench
//   build-bench/bench/ansi/ansi_feed_bench
//
// The console is reached through many small calls into the machine, so the
// figures depend on link-time optimisation (without it, about half).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "artview/ansi/ansi_terminal.h"
#include "bench/ansi/pack_art.h"
#include "bench/ansi/vterm_screen.h"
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

struct Input {
  const char* name;
  std::string bytes;
};

const std::vector<Input>& Inputs() {
  static const std::vector<Input> inputs = {
      {"demo_pack", RepeatedArt(ReadDemoPackPieces(DemoPackPieceNames()), kInputBytes)},
      {"demo_pack_tall", RepeatedArt(ReadDemoPackPieces({"TOWER.ANS", "DEEPSEA.ANS"}), kInputBytes)},
      {"generated_art", TypicalArt()},
      {"plain_text", PlainText()},
      {"malformed", MalformedSequences()},
  };
  return inputs;
}

void StartHeadlessMachine() {
  static NullMachineHost nobody;  // nothing is shown or paced
  PowerOn(&nobody, 1);            // the playback's own speed: its costs are charged inline
  SelectTextMode(3);
  SetBreakEnabled(false);
  AnsiReset();
}

constexpr const char* kOurs = "AnsiFeed";
constexpr const char* kPeer = "libvterm";

void BM_AnsiFeed(benchmark::State& state, const std::string* bytes) {
  StartHeadlessMachine();
  for (auto _ : state) {
    for (char c : *bytes) AnsiFeed(static_cast<uint8_t>(c));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}

void BM_Libvterm(benchmark::State& state, const std::string* bytes) {
  VTerm* terminal = NewArtTerminal();
  for (auto _ : state) {
    WriteInChunks(terminal, *bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
  vterm_free(terminal);
}

// The usual console report, then one line per input: both medians (or the
// single run's figures) and their ratio, libvterm's time over ours.
class ComparingReporter : public benchmark::ConsoleReporter {
 public:
  ComparingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!single && run.aggregate_name != "median") continue;
      const std::string& name = run.run_name.function_name;  // "AnsiFeed/demo_pack"
      const size_t slash = name.find('/');
      const auto rate = run.counters.find("bytes_per_second");
      if (slash == std::string::npos || rate == run.counters.end()) continue;
      bytesPerSecond_[name.substr(slash + 1)][name.substr(0, slash)] = rate->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %12s %12s %9s\n", "median", kOurs, kPeer, "ratio");
    for (const Input& input : Inputs()) {
      const auto found = bytesPerSecond_.find(input.name);
      if (found == bytesPerSecond_.end()) continue;
      const double ours = found->second[kOurs];
      const double peer = found->second[kPeer];
      std::printf("%-16s %7.1f MB/s %7.1f MB/s", input.name, ours / 1e6, peer / 1e6);
      if (ours > 0 && peer > 0) std::printf(" %8.2fx", ours / peer);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> bytesPerSecond_;
};

}  // namespace

// Five repetitions, medians only, unless the command line says otherwise.
int main(int argc, char** argv) {
  std::vector<char*> arguments = {argv[0]};
  char repetitions[] = "--benchmark_repetitions=5";
  char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
  arguments.push_back(repetitions);
  arguments.push_back(aggregatesOnly);
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  for (const Input& input : Inputs()) {
    benchmark::RegisterBenchmark((std::string(kOurs) + "/" + input.name).c_str(), BM_AnsiFeed, &input.bytes);
    benchmark::RegisterBenchmark((std::string(kPeer) + "/" + input.name).c_str(), BM_Libvterm, &input.bytes);
  }
  ComparingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
