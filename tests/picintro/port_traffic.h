// A machine for the intro's tests that records its DAC port traffic: every
// cost charged to the machine becomes one letter, so a test can count the
// reads and writes of a fade or a frame and check their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

struct TrafficLimitReached {};

// 'O' a port write, 'I' a port read, 'K' a keyboard BIOS call, '.' any other
// cost (mode sets, screen memory); a mode set also adds "[MODE]".
class PortTrafficHost final : public MachineHost {
 public:
  void Sync(SyncReason reason) override;
  void Event(const MachineEvent& event) override;
  [[noreturn]] void EndProgram(int exitCode) override { throw ProgramEnded{exitCode}; }

  void Clear();

  std::string traffic;
  // Thrown (TrafficLimitReached) at the first cost past this many letters,
  // before the port access that it stands for takes effect.
  size_t stopAfter = SIZE_MAX;
  // When not 0: a key (q) is typed during this keyboard call, counted from 1.
  size_t pushKeyAtKeyCall = 0;
  // The DAC as it stood at each keyboard call, before the call.
  std::vector<std::vector<uint8_t>> dacAtKeyCalls;
  // The frame buffer at the first keyboard call.
  std::vector<uint8_t> frameBufferAtKeyCall;

 private:
  int64_t lastTimeNs_ = 0;
};

class PortTrafficTest : public MachineTest {
 protected:
  void SetUp() override;

  PortTrafficHost traffic;
};

std::string Repeated(const std::string& unit, int times);

// The traffic of one WriteDac and of one ReadDac, and of one pass of each
// fade over the 256 entries.
inline const std::string kWriteDacTraffic = "OOOO";
inline const std::string kReadDacTraffic = "OIII";
inline const std::string kFadeAllToPass = Repeated(kReadDacTraffic + kWriteDacTraffic, 256);
inline const std::string kFadeInPass = Repeated(kWriteDacTraffic, 256);

// The key the host types: q.
inline constexpr uint16_t kKeyQ = 0x1071;

// The DAC's 768 bytes as they stand.
std::vector<uint8_t> Dac();
