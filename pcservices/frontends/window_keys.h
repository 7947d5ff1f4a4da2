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

enum class WindowKeyAction {
  KeyWord,          // into the BIOS buffer
  CtrlBreak,        // the break key
  ToggleFullScreen  // Alt+Enter: for the window, never for the program
};

struct WindowKey {
  WindowKeyAction action;
  uint16_t keyWord = 0;
  bool operator==(const WindowKey&) const = default;
};

struct KeyTranslation {
  bool swallowText = false;
};

// What one SDL event means for the keyboard; empty for anything else.
std::vector<WindowKey> TranslateKeyEvent(KeyTranslation& state, const SDL_Event& event);
