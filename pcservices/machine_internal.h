// Power-on resets and internal links between the machine's devices.
#pragma once

#include <cstdint>

void ResetVideoHardware();
void ResetSpeaker();
void ResetConsoleState();
void ResetDosFiles();
void ResetHeap();

// The PIT channel 2 and speaker gate ports (0x42, 0x43, 0x61).
bool IsSpeakerPort(uint16_t port);
void SpeakerPortOut(uint16_t port, uint8_t value);
uint8_t SpeakerPortIn(uint16_t port);
