// The emulated PC as a whole: its clock, the cost of bus traffic, interrupt
// masking and the link to the frontend that shows it.
//
// The machine never calls the host itself. Whenever machine time passes a
// point the frontend asked for, or the program waits for a key with nothing
// to do, the machine hands control to the installed MachineHost, which shows
// the machine, feeds keys and paces real time.
#pragma once

#include <cstdint>

// Machine time in nanoseconds since the program started.
int64_t MachineTimeNs();

// Cost of bus traffic on the modelled machine: a 486 with an ISA VGA card
// and a hard disk of its day.
inline constexpr int64_t kPortOutCostNs = 750;
inline constexpr int64_t kPortInCostNs = 1000;
inline constexpr int64_t kVideoMemoryByteCostNs = 500;  // 2 MB/s over ISA
inline constexpr int64_t kBiosCallCostNs = 2000;        // a keyboard BIOS call
inline constexpr int64_t kDiskByteCostNs = 1000;        // 1 MB/s read from the disk through DOS

// Adds the cost of an operation to machine time, divided by the speed
// setting; a speed of 0 makes every modelled cost free. Pauses are never
// scaled.
void ChargeCost(int64_t ns);
void SetMachineSpeed(double factorOf486);  // 1 = the modelled 486, 0 = free
double MachineSpeed();

// Advances machine time by exactly ns (a pause), synchronising on the way.
void AdvanceMachineTime(int64_t ns);

// Called by the host while the program idles: machine time jumps forward.
void SetMachineTimeNs(int64_t ns);

// Interrupt masking. While masked, the host is never given control, so a
// masked sequence is never seen half done; keys arrive after unmasking.
void MaskInterrupts();
void UnmaskInterrupts();
bool InterruptsMasked();

// Every machine operation other than polling the keyboard counts as
// activity; two empty polls without activity between them mean the program
// is idling.
void NoteProgramActivity();
uint64_t ProgramActivitySerial();

// Something the machine did that frontends and traces care about.
enum class MachineEventKind { ModeSet, ToneOn, ToneOff, CursorShown, CursorHidden };
struct MachineEvent {
  MachineEventKind kind;
  int64_t timeNs;
  int value;  // the mode for ModeSet, the requested frequency for ToneOn
  double toneHz = 0;  // ToneOn: the frequency the timer really produces
};

enum class SyncReason {
  TimeDue,      // machine time reached the host's next sync time
  ProgramIdle,  // the program waits for a key and the buffer is empty
  Unmasked,     // interrupts were unmasked after a sync fell due
};

class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // The host shows the machine, feeds keys, paces time. It may push keys,
  // move machine time forward (while idle) and set its next sync time.
  virtual void Sync(SyncReason reason) = 0;
  virtual void Event(const MachineEvent& event) = 0;
  // The program ends with this exit code; the host finishes its output.
  // Does not return.
  [[noreturn]] virtual void EndProgram(int exitCode) = 0;
};

void InstallMachineHost(MachineHost* host);
MachineHost* InstalledMachineHost();

// The host asks to be given control once machine time reaches ns.
void SetNextSyncTimeNs(int64_t ns);
int64_t NextSyncTimeNs();

// Used by machine operations.
void SyncWithHost(SyncReason reason);
void PostMachineEvent(MachineEventKind kind, int value, double toneHz = 0);
[[noreturn]] void EndMachineProgram(int exitCode);

// Puts the whole machine into its power-on state: mode 3, blank screen in
// attribute 7, cursor at the top left and shown, default palette, empty
// keyboard buffer, speaker off, time 0, console started.
void ResetMachine();
