// The VGA: DAC ports and BIOS block functions, mode sets, the CRTC cursor
// bit and the cost of bus traffic.
#include <gtest/gtest.h>

#include <cstring>

#include "pcservices/machine.h"
#include "pcservices/vga_services.h"
#include "tests/support/test_machine.h"

namespace {

class VgaTest : public MachineTest {};

TEST_F(VgaTest, DacPortsAutoIncrementAndKeepSixBits) {
  PortOut(kPortDacWriteIndex, 254);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 0xFF, 0x40, 63};  // entries 254, 255, then 0
  for (uint8_t v : values) PortOut(kPortDacData, v);
  EXPECT_EQ(PortIn(kPortDacWriteIndex), 1);
  PortOut(kPortDacReadIndex, 254);
  const uint8_t expected[] = {1, 2, 3, 4, 5, 6, 63, 0, 63};
  for (uint8_t e : expected) EXPECT_EQ(PortIn(kPortDacData), e);
}

TEST_F(VgaTest, WriteAndReadDacGoThroughThePorts) {
  WriteDac(17, 10, 20, 30);
  DacEntry entry = ReadDac(17);
  EXPECT_EQ(entry.red, 10);
  EXPECT_EQ(entry.green, 20);
  EXPECT_EQ(entry.blue, 30);
  EXPECT_EQ(DacEntries()[17 * 3 + 2], 30);
}

TEST_F(VgaTest, BlockFunctionsCoverTheirEntriesOnly) {
  uint8_t table[4 * 3];
  for (int i = 0; i < 12; ++i) table[i] = static_cast<uint8_t>(i + 1);
  uint8_t before[kPaletteBytes];
  std::memcpy(before, DacEntries(), kPaletteBytes);
  WriteDacBlock(100, 4, table);
  uint8_t back[6 * 3];
  ReadDacBlock(99, 6, back);
  EXPECT_EQ(0, std::memcmp(back, before + 99 * 3, 3));
  EXPECT_EQ(0, std::memcmp(back + 3, table, 12));
  EXPECT_EQ(0, std::memcmp(back + 15, before + 104 * 3, 3));
}

TEST_F(VgaTest, ModeSetsLoadTheirDefaultsAndClearTheMemories) {
  WriteTextCell(1, 1, 'x', 0x1E);
  SetVideoMode(0x13);
  EXPECT_EQ(CurrentVideoMode(), 0x13);
  for (int i = 0; i < kFrameBufferSize; ++i) ASSERT_EQ(FrameBuffer()[i], 0);
  struct Entry {
    int index;
    uint8_t r, g, b;
  };
  const Entry mode13h[] = {{0, 0, 0, 0}, {1, 0, 0, 42}, {6, 42, 21, 0}, {15, 63, 63, 63}, {16, 0, 0, 0},
                           {31, 63, 63, 63}, {32, 0, 0, 63}, {40, 63, 0, 0}, {104, 0, 0, 28},
                           {247, 11, 12, 16}, {248, 0, 0, 0}, {255, 0, 0, 0}};
  for (const Entry& e : mode13h) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(DacEntries()[e.index * 3], e.r);
    EXPECT_EQ(DacEntries()[e.index * 3 + 1], e.g);
    EXPECT_EQ(DacEntries()[e.index * 3 + 2], e.b);
  }
  uint8_t pixel = 9;
  WriteFrameBuffer(63999, &pixel, 5);  // clipped at the end of the buffer
  EXPECT_EQ(FrameBuffer()[63999], 9);
  SetVideoMode(3);
  EXPECT_EQ(CharAt(1, 1), ' ');
  EXPECT_EQ(AttributeAt(1, 1), 0x07);
  const Entry text[] = {{0, 0, 0, 0}, {7, 42, 42, 42}, {20, 42, 21, 0}, {56, 21, 21, 21}, {63, 63, 63, 63},
                        {64, 0, 0, 0}};
  for (const Entry& e : text) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(DacEntries()[e.index * 3], e.r);
    EXPECT_EQ(DacEntries()[e.index * 3 + 1], e.g);
    EXPECT_EQ(DacEntries()[e.index * 3 + 2], e.b);
  }
}

TEST_F(VgaTest, CursorBitIsBitFiveOfTheCursorStartRegister) {
  ASSERT_TRUE(HardwareCursorShown());
  const uint8_t start = CrtcRegister(kCrtcCursorStart);
  HideHardwareCursor();
  EXPECT_FALSE(HardwareCursorShown());
  EXPECT_EQ(CrtcRegister(kCrtcCursorStart), start | 0x20);
  HideHardwareCursor();
  ShowHardwareCursor();
  EXPECT_TRUE(HardwareCursorShown());
  EXPECT_EQ(CrtcRegister(kCrtcCursorStart), start);
  auto hidden = EventsOf(host, MachineEventKind::CursorHidden);
  auto shown = EventsOf(host, MachineEventKind::CursorShown);
  EXPECT_EQ(hidden.size(), 1u);  // the second hide changed nothing
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(VgaTest, BusTrafficCostsMachineTimeAsOnTheModelledCard) {
  int64_t start = MachineTimeNs();
  WriteDac(1, 2, 3, 4);
  EXPECT_EQ(MachineTimeNs() - start, 4 * kPortOutCostNs);
  start = MachineTimeNs();
  ReadDac(1);
  EXPECT_EQ(MachineTimeNs() - start, kPortOutCostNs + 3 * kPortInCostNs);
  start = MachineTimeNs();
  uint8_t bytes[320] = {};
  WriteFrameBuffer(0, bytes, sizeof bytes);
  EXPECT_EQ(MachineTimeNs() - start, 320 * kVideoMemoryByteCostNs);
  SetMachineSpeed(0);
  start = MachineTimeNs();
  WriteDac(1, 2, 3, 4);
  EXPECT_EQ(MachineTimeNs(), start);
  SetMachineSpeed(2);
  WriteDac(1, 2, 3, 4);
  EXPECT_EQ(MachineTimeNs() - start, 2 * kPortOutCostNs);
}

TEST_F(VgaTest, MaskedSequencesAreNeverInterrupted) {
  SetNextSyncTimeNs(MachineTimeNs() + 1);
  MaskInterrupts();
  uint8_t bytes[1000] = {};
  WriteFrameBuffer(0, bytes, sizeof bytes);
  WriteFrameBuffer(1000, bytes, sizeof bytes);
  EXPECT_TRUE(host.syncReasons.empty());
  UnmaskInterrupts();
  ASSERT_EQ(host.syncReasons.size(), 1u);
  EXPECT_EQ(host.syncReasons[0], SyncReason::Unmasked);
  EXPECT_FALSE(host.syncedWhileMasked);
}

}  // namespace
