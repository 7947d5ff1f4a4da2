// The machine's own parts as its devices reach each other: the cost of bus
// traffic, the clock and the host link, power-on resets and the ports each
// device answers. Neither programs nor hosts use it: they see it only
// behind the inline reads of dos_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pcservices/machine_host.h"

// Cost of bus traffic on the modelled machine: a 486 with an ISA VGA card
// and a hard disk of its day.
inline constexpr int64_t kPortOutCostNs = 750;
inline constexpr int64_t kPortInCostNs = 1000;
inline constexpr int64_t kVideoMemoryByteCostNs = 500;  // 2 MB/s over ISA
inline constexpr int64_t kTextCellCostNs = 2 * kVideoMemoryByteCostNs;  // a character and its attribute
inline constexpr int64_t kBiosCallCostNs = 2000;        // a keyboard BIOS call
inline constexpr int64_t kDiskByteCostNs = 1000;        // 1 MB/s read from the disk through DOS

// What every operation touches of the clock, kept here so that charging a
// cost and noting activity are a few instructions in each device.
struct MachineCounters {
  int64_t TimeNs = 0;  // machine time
  // A cost that takes machine time below this is charged inline. At the
  // 486's own speed it is the next sync time; at any other speed, and
  // while a break is pending, it is INT64_MIN, so that every cost goes
  // through ChargeCostAtLimit.
  int64_t InlineChargeLimitNs = 0;
  bool ActivityNoted = false;  // see NoteProgramActivity
};
extern MachineCounters Counters;

// A cost that reaches the inline limit: scaled by the speed, the host
// synchronised when due.
void ChargeCostAtLimit(int64_t ns);
// Sets the inline limit again after the speed, the next sync time or the
// break flag changed.
void UpdateInlineChargeLimit();

// Adds the cost of an operation to machine time, divided by the speed
// setting, the fraction of a nanosecond carried to the next cost; a speed
// of 0 makes every modelled cost free. Pauses are never scaled.
inline void ChargeCost(int64_t ns) {
  const int64_t after = Counters.TimeNs + ns;
  if (after >= Counters.InlineChargeLimitNs) [[unlikely]] {
    ChargeCostAtLimit(ns);
    return;
  }
  Counters.TimeNs = after;
}

// Whether costs adding up to ns, charged one after the other, would all
// stay inline: then one charge of their sum is the same, no sync falling
// due between them.
inline bool ChargesStayInline(int64_t ns) { return Counters.TimeNs + ns < Counters.InlineChargeLimitNs; }

// How many costs of ns, charged one after the other, stay inline.
inline int64_t InlineChargesLeft(int64_t ns) {
  if (Counters.InlineChargeLimitNs <= Counters.TimeNs) return 0;
  return (Counters.InlineChargeLimitNs - Counters.TimeNs - 1) / ns;
}

// Advances machine time by exactly ns (a pause), synchronising on the way.
void AdvanceMachineTime(int64_t ns);

// Every machine operation other than polling the keyboard counts as
// activity; two empty polls without activity between them mean the program
// is idling. Noting it is a store rather than a count, so that the many
// operations of one byte's work build no chain of additions in memory.
inline void NoteProgramActivity() { Counters.ActivityNoted = true; }
// Whether there was activity since the last call; the console asks at every
// poll that finds no key.
inline bool TakeProgramActivity() {
  const bool noted = Counters.ActivityNoted;
  Counters.ActivityNoted = false;
  return noted;
}

// The host link, as machine operations use it.
void SyncWithHost(SyncReason reason);
void PostMachineEvent(MachineEventKind kind, int value, double toneHz = 0);

// Power-on resets of the devices.
void ResetVideoHardware();
void ResetSpeaker();
void ResetConsoleState();
void ResetDosFiles();
void ResetHeap();
void ResetKeptRows();

// The console's kept rows (scrollback.h): row 0 of the screen, columns left
// to right (0-based), as a scroll moves it off the top; and a mode set.
void KeepRowLeavingTop(int left, int right);
void ForgetKeptRows();

// Each open DOS file's read buffer as the inline text reads of dos_files.h
// take bytes from it: the next byte to read and the end of those read from
// the disk. The rest of the file's state stays in dos_files.cpp. Nothing
// is buffered (next == end) until the first read, on a handle that is not
// open, and once the buffer is used up.
inline constexpr int kDosFileHandles = 15;  // DOS gives a program 20, five taken by the standard files
struct DosReadBuffer {
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;
};
extern DosReadBuffer DosReadBuffers[kDosFileHandles];
extern DosReadBuffer DosNothingBuffered;  // stays empty: what a file that is not open reads from

// One cell of the text screen written at an even offset, as WriteTextCells
// writes its two bytes, stored byte by byte rather than copied.
void StoreTextCell(size_t offset, uint8_t character, uint8_t attribute);
// A glyph's cell written at the BIOS cursor as StoreTextCell writes it,
// the cursor one column on. The cursor's cell offset is kept beside its
// position, so that neither is worked out again for the glyph.
void StoreGlyphAtCursorAndStep(uint8_t character, uint8_t attribute);
// Cells of one attribute from an even offset, clipped to the text memory
// and charged as WriteTextCells charges their bytes.
void StoreTextGlyphs(size_t offset, std::string_view glyphs, uint8_t attribute);

// The ports each device answers, as the I/O port dispatch hands them on.
bool IsVgaPort(uint16_t port);
void VgaPortOut(uint16_t port, uint8_t value);
uint8_t VgaPortIn(uint16_t port);
bool IsSpeakerPort(uint16_t port);
void SpeakerPortOut(uint16_t port, uint8_t value);
uint8_t SpeakerPortIn(uint16_t port);
