// The viewer's entry (start-up, the menu loop, the closing screen), its
// state and the waits for a key that its menu and playback share.
#pragma once

// The menu's flags, one instance for the whole run.
struct MenuFlagsRecord {
  bool QuitRequested = false;  // set by the quit keys; ends the menu
  bool FastDisplay = true;     // art drawn with no pause between bytes; F and S switch it
};
extern MenuFlagsRecord MenuFlags;

// Takes every waiting key from the buffer; both bytes of an extended key
// go with it.
void DropWaitingKeys();
// Waits for a key by asking whether one is there, then drops it.
void WaitForKeyAndDropIt();

// Brings the PC into the viewer's screen state, loads the catalogue, runs
// the menu and writes the closing screen. Returns when the program should
// end with exit code 0.
void ViewerMain();

// The whole program as it starts on the PC: the interpreter's state first,
// then ViewerMain.
void ArtviewProgram();

// The closing screen: title and credits in four colours, rows 1 to 8.
void WriteClosingScreen();
