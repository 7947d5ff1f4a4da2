// The viewer's ANSI interpreter: turns the bytes of an art file into
// console operations.
#pragma once

#include <cstdint>

// Sets the interpreter's state record; called once when the program starts.
void AnsiReset();
// Feeds one byte of an art file.
void AnsiFeed(uint8_t ch);
