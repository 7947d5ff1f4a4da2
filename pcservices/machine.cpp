#include "pcservices/machine.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "pcservices/keyboard.h"
#include "pcservices/machine_internal.h"
#include "pcservices/vga_services.h"

namespace {

struct MachineClock {
  int64_t timeNs = 0;
  int64_t nextSyncNs = 0;
  double speed = 1.0;
  int maskDepth = 0;
  bool syncDeferred = false;
  bool inSync = false;
  uint64_t activity = 0;
  uint64_t freeOperations = 0;
  MachineHost* host = nullptr;
};

constexpr uint64_t kFreeOperationsPerSync = 65536;

// A run ends within its host's limit plus one step of machine time, and a
// host's wait may start just before the limit. The longest step is the
// largest single cost (clearing the mode 0x13 frame buffer) at the slowest
// speed, or the longest pause a program can ask for.
constexpr double kLongestStepNs =
    std::max(kFrameBufferSize * kVideoMemoryByteCostNs / kSlowestMachineSpeed, INT_MAX * 1e6);
static_assert(2 * static_cast<double>(kLongestMachineRunNs) + kLongestStepNs < INT64_MAX / 2.0,
              "machine time could overflow within a run");

MachineClock Clock;

void SyncIfDue() {
  if (Clock.timeNs < Clock.nextSyncNs) return;
  if (Clock.maskDepth > 0) {
    Clock.syncDeferred = true;
    return;
  }
  SyncWithHost(SyncReason::TimeDue);
}

}  // namespace

int64_t MachineTimeNs() { return Clock.timeNs; }

void ChargeCost(int64_t ns) {
  if (Clock.speed <= 0) {
    // With every cost free, machine time stands still between pauses; the
    // host still gets control now and then to show the machine and read keys.
    if (++Clock.freeOperations % kFreeOperationsPerSync == 0 && Clock.maskDepth == 0)
      SyncWithHost(SyncReason::TimeDue);
    return;
  }
  Clock.timeNs += Clock.speed == 1.0 ? ns : static_cast<int64_t>(ns / Clock.speed);
  SyncIfDue();
}

void SetMachineSpeed(double factorOf486) { Clock.speed = factorOf486; }
double MachineSpeed() { return Clock.speed; }

void AdvanceMachineTime(int64_t ns) {
  // Long pauses are taken in steps so that the host keeps showing the
  // machine and reading keys while the program waits.
  const int64_t end = Clock.timeNs + ns;
  while (Clock.timeNs < end) {
    int64_t step = end;
    if (Clock.maskDepth == 0 && Clock.nextSyncNs > Clock.timeNs && Clock.nextSyncNs < end)
      step = Clock.nextSyncNs;
    Clock.timeNs = step;
    SyncIfDue();
  }
}

void SetMachineTimeNs(int64_t ns) {
  if (ns > Clock.timeNs) Clock.timeNs = ns;
}

void MaskInterrupts() { ++Clock.maskDepth; }

void UnmaskInterrupts() {
  if (Clock.maskDepth > 0) --Clock.maskDepth;
  if (Clock.maskDepth == 0 && Clock.syncDeferred) {
    Clock.syncDeferred = false;
    SyncWithHost(SyncReason::Unmasked);
  }
}

bool InterruptsMasked() { return Clock.maskDepth > 0; }

void NoteProgramActivity() { ++Clock.activity; }
uint64_t ProgramActivitySerial() { return Clock.activity; }

void NullMachineHost::Sync(SyncReason) { SetNextSyncTimeNs(INT64_MAX); }
void NullMachineHost::EndProgram(int exitCode) { std::exit(exitCode); }

void InstallMachineHost(MachineHost* host) { Clock.host = host; }
MachineHost* InstalledMachineHost() { return Clock.host; }

void SetNextSyncTimeNs(int64_t ns) { Clock.nextSyncNs = ns; }
int64_t NextSyncTimeNs() { return Clock.nextSyncNs; }

void SyncWithHost(SyncReason reason) {
  if (Clock.host == nullptr || Clock.inSync) return;
  // A host may leave Sync without returning (a test host throws); the
  // machine must still sync afterwards.
  struct SyncScope {
    SyncScope() { Clock.inSync = true; }
    ~SyncScope() { Clock.inSync = false; }
  } scope;
  // A host that sets no new sync time is asked again at the next operation;
  // keep that from happening on every single port access.
  if (Clock.nextSyncNs <= Clock.timeNs) Clock.nextSyncNs = Clock.timeNs + 1'000'000;
  Clock.host->Sync(reason);
}

void PostMachineEvent(MachineEventKind kind, int value, double toneHz) {
  if (Clock.host == nullptr) return;
  Clock.host->Event(MachineEvent{kind, Clock.timeNs, value, toneHz});
}

void EndMachineProgram(int exitCode) {
  if (Clock.host != nullptr) Clock.host->EndProgram(exitCode);
  std::exit(exitCode);
}

void ResetMachine() {
  MachineHost* host = Clock.host;
  double speed = Clock.speed;
  Clock = MachineClock{};
  Clock.host = host;
  Clock.speed = speed;
  ResetVideoHardware();
  ResetSpeaker();
  ClearKeyBuffer();
  ClearBreakFlag();
  ResetConsoleState();
  ResetDosFiles();
  ResetHeap();
}
