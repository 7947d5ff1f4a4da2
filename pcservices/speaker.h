// The PC speaker behind PIT channel 2 (ports 0x42 and 0x43) and the gate
// bits of port 0x61.
#pragma once

inline constexpr int kPitClockHz = 1193181;

bool SpeakerSounding();
double SpeakerFrequencyHz();  // what the timer produces: 1193181 / divisor
// The console's StartTone says which frequency it asked for, so that traces
// name the tone as the program did.
void NoteRequestedToneHz(int hz);
