#include "artview/viewer.h"

#include "artview/ansi/ansi_terminal.h"
#include "artview/catalogue.h"
#include "artview/menu.h"
#include "pcservices/text_console.h"
#include "pcservices/vga_services.h"

namespace {

constexpr int kLightRed = 12;
constexpr int kYellow = 14;
constexpr int kDarkGrey = 8;
constexpr int kLightCyan = 11;
constexpr int kLightGrey = 7;

}  // namespace

void WriteClosingScreen() {
  SetForeground(kLightRed);
  PutText("VELT");
  SetForeground(kYellow);
  PutText("i");
  SetForeground(kLightRed);
  PutText("X ANSI Viewer - Pack 1-30-93 - A rush job viewer");
  NewLine();
  SetForeground(kDarkGrey);
  NewLine();
  PutText("      After all, what do you expect if we get 2 hours notice on a pack release?");
  NewLine();
  PutText("      But anyway...  (Hey.. we all have to eat dinner some time)");
  NewLine();
  SetForeground(kLightCyan);
  NewLine();
  PutText("              -Glimmerfox  -  VELTiX Programming Head");
  NewLine();
  PutText("              -Hexnail     -  VELTiX Coordinator");
  NewLine();
  PutText("              -Tarko       -  \"I'll be back\"");
  NewLine();
}

void ViewerMain() {
  SelectTextMode(3);
  HideHardwareCursor();
  // Ctrl-Break must not end the viewer: GetKey hands it over as byte 3.
  SetBreakEnabled(false);
  CatalogueInit();
  CatalogueLoad();
  RunViewer();

  SelectTextMode(LastTextMode());
  WriteClosingScreen();
  SetForeground(kLightGrey);
  ShowHardwareCursor();
}

void ArtviewProgram() {
  AnsiReset();
  ViewerMain();
}
