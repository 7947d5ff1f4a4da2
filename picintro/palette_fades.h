// The two whole-palette fades of the intro. Both move every colour component
// one unit per pass over all 256 entries, so a fade takes as many passes as
// its largest distance; nothing paces the passes but the DAC's port costs.
#pragma once

#include <cstdint>

// Steps every DAC entry to (red, green, blue), reading the current values
// back from the DAC; returns once all 256 entries hold that colour.
void FadeAllTo(uint8_t red, uint8_t green, uint8_t blue);
// Steps every DAC entry from white down to WorkingPalette. Expects the DAC
// to show white everywhere and never reads it back.
void FadeInFromWhite();
