#include "artview/playback.h"

#include "artview/ansi/ansi_terminal.h"
#include "artview/menu.h"
#include "pcservices/dos_files.h"
#include "pcservices/runtime_failure.h"
#include "pcservices/text_console.h"
#include "pcservices/vga_services.h"

namespace {

void Require(int dosError, const char* failureSite) {
  if (dosError != kDosOk) RuntimeFailure(dosError, failureSite);
}

// Both bytes of an extended key go with it.
void DropWaitingKeys() {
  while (KeyAvailable()) GetKey();
}

}  // namespace

void Playback(std::string_view fileName) {
  ShowHardwareCursor();
  ClearWindow();
  DosFile file;
  if (DosOpen(fileName, file) != kDosOk) {
    HideHardwareCursor();
    return;
  }

  // A key stops the drawing before the next byte; what is drawn stays.
  for (;;) {
    if (KeyAvailable()) break;
    bool atEnd = false;
    Require(DosTextEof(file, atEnd), "PlaybackEof");
    if (atEnd) break;
    uint8_t ch = 0;
    Require(DosReadChar(file, ch), "PlaybackRead");
    if (!FastDisplay) PauseMs(1);
    AnsiFeed(ch);
  }
  Require(DosClose(file), "PlaybackClose");

  SetForeground(7);
  SetBackground(0);
  DropWaitingKeys();  // the key that stopped the drawing
  while (!KeyAvailable()) {
  }
  DropWaitingKeys();  // the key that ends the wait never reaches the menu
  HideHardwareCursor();
}
