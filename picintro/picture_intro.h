// The picture intro's flow: fade the screen found at start to white, fade
// the picture in, cycle its colours until a key waits, fade out through
// white to black and return to text mode. The key is left for the next
// program.
#pragma once

// The frame's greys, entries 251 to 255: level 12 per step up from 250.
inline constexpr int kFrameGreyStep = 12;

void PicIntroProgram();
