// How the window's key presses become BIOS key words: pure decisions on SDL
// key-down and text-input events, apart from the window so that a table of
// events can test them without a display.
//
// Printable characters come from text input, so that they follow the user's
// keyboard layout; special keys and Ctrl/Alt combinations come from key-down
// events. The host sends a text event after the key-down of the same press
// (Alt+A also types "a"); a key-down that gave a key word swallows it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "pcservices/keyboard.h"

enum class WindowKeyAction {
  Press,            // a key press for the machine, Ctrl-Break among them
  ToggleFullScreen  // Alt+Enter: for the window, never for the program
};

struct WindowKey {
  WindowKeyAction action;
  KeyPress press{};
  bool operator==(const WindowKey&) const = default;
};

struct KeyTranslation {
  bool swallowText = false;
};

// What one SDL event means for the keyboard; empty for anything else.
std::vector<WindowKey> TranslateKeyEvent(KeyTranslation& state, const SDL_Event& event);
