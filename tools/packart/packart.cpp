// packart: writes the demo art pack: the catalogue, the art pieces and the
// ANSI sources of the two screen images (which vlximage turns into images).
//
//   packart PACK_FOLDER SCREEN_SOURCE_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/packart/canvas.h"

using namespace packart;

namespace {

constexpr char kCsi[] = "\x1b[";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) {
    std::fprintf(stderr, "packart: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string Repeat(uint8_t ch, int count) { return std::string(static_cast<size_t>(count), static_cast<char>(ch)); }

void Stars(Canvas& canvas, Dice& dice, int top, int bottom, int count, uint8_t bg) {
  for (int i = 0; i < count; ++i) {
    const int column = 1 + dice.Roll(canvas.columns()), row = top + dice.Roll(bottom - top + 1);
    const int kind = dice.Roll(10);
    canvas.Put(column, row, kind < 6 ? kMiddleDot : kind < 9 ? kBullet : '*', kind < 7 ? 8 : kind < 9 ? 7 : 15, bg);
  }
}

// --- The pieces --------------------------------------------------------

std::string Sunset() {
  Canvas art(80, 25);
  Dice dice(1993);
  struct Band {
    uint8_t ch, fg, bg;
  };
  // The sky, from night at the top to the glow at the horizon: each band a
  // shade of the next colour over the one before.
  const Band sky[14] = {{' ', 7, 0},     {' ', 7, 0},     {' ', 7, 0},      {kLight, 1, 0}, {kMedium, 1, 0},
                        {kDark, 1, 0},   {' ', 7, 1},     {kLight, 5, 1},   {kMedium, 5, 1}, {kDark, 5, 1},
                        {kLight, 4, 5},  {kMedium, 4, 5}, {kMedium, 12, 4}, {kLight, 14, 4}};
  for (int row = 1; row <= 14; ++row) art.Fill(1, row, 80, row, sky[row - 1].ch, sky[row - 1].fg, sky[row - 1].bg);
  Stars(art, dice, 1, 3, 40, 0);
  for (int i = 0; i < 8; ++i) art.Put(1 + dice.Roll(80), 7, kMiddleDot, 9, 1);

  // The sun, half sunk into the sea.
  for (int row = 8; row <= 14; ++row)
    for (int column = 28; column <= 52; ++column) {
      const double dx = (column - 40) / 11.0, dy = (row - 14.5) / 5.5;
      const double d = dx * dx + dy * dy;
      if (d < 0.7)
        art.Put(column, row, kFull, 14, 4);
      else if (d < 1.0)
        art.Put(column, row, kDark, 14, art.At(column, row).bg);
    }

  // Hills on the left, black against the sky.
  const int hill[24] = {5, 5, 4, 4, 3, 3, 3, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7, 8};
  for (int column = 1; column <= 24; ++column)
    for (int row = 7 + hill[column - 1]; row <= 15; ++row)
      art.Put(column, row, kFull, 0, 0);
  art.Put(9, 8, kLowerHalf, 14, 0);  // a lit window on the hill
  art.Put(10, 8, kLowerHalf, 14, 0);

  // The sea with the sun's road on it.
  for (int row = 15; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const int roll = dice.Roll(12);
      const uint8_t ch = roll < 2 ? kAlmostEqual : roll < 3 ? '~' : ' ';
      art.Put(column, row, ch, roll < 1 ? 11 : 9, 1);
    }
    const int half = 10 - (row - 15);
    for (int column = 40 - half; column <= 40 + half; ++column) {
      const int roll = dice.Roll(4);
      if (roll == 0) continue;
      art.Put(column, row, roll == 1 ? kUpperHalf : kLowerHalf, roll == 3 && row < 19 ? 14 : 6, 1);
    }
  }
  for (int column = 1; column <= 24; ++column) art.Put(column, 15, kUpperHalf, 0, 1);

  // A sailing boat, a silhouette on the water.
  art.Put(63, 16, 179, 0, 1);
  art.Text(62, 17, "\xde\xdb", 0, 1);
  art.Text(61, 18, "\xde\xdb\xdb", 0, 1);
  art.Text(59, 19, "\xdf\xdb\xdb\xdb\xdb\xdb\xdf", 0, 1);

  art.Text(2, 25, "sunset over the bay", 7);
  art.Text(56, 25, "glimmerfox / veltix 93", 8);
  return Encode(art);
}

std::string Lighthouse() {
  constexpr int kRows = 60;
  Canvas art(80, kRows);
  Dice dice(130);
  Stars(art, dice, 1, 44, 90, 0);

  // The beam, widening away from the lamp on both sides.
  for (int step = 1; step <= 34; ++step) {
    const int spread = step / 8;
    for (int dy = -spread; dy <= spread + 1; ++dy) {
      const uint8_t ch = step < 6 ? kDark : step < 16 ? kMedium : kLight;
      const uint8_t fg = step < 22 ? 14 : 6;
      art.Put(36 - step, 8 + dy, ch, fg);
      art.Put(44 + step, 8 + dy, ch, fg);
    }
  }
  // The lantern room: roof, glass, gallery.
  art.Text(39, 5, "\xdc\xdb\xdc", 4);
  art.Text(37, 6, "\xdc\xdb\xdb\xdb\xdb\xdb\xdc", 4);
  for (int row = 7; row <= 10; ++row) {
    art.Put(36, row, 186, 8);
    art.Fill(37, row, 43, row, kFull, 14);
    art.Put(44, row, 186, 8);
  }
  art.Put(40, 8, kSun, 15, 6, true);
  art.Put(40, 9, kSun, 15, 6, true);
  art.Fill(34, 11, 46, 11, kUpperHalf, 8);
  art.Text(35, 12, "\xb3\xb3\xb3\xb3\xb3\xb3\xb3\xb3\xb3\xb3\xb3", 8);

  // The tower: red and white bands, shaded on its right, wider towards
  // the rocks.
  for (int row = 13; row <= 46; ++row) {
    const int half = 3 + (row - 13) / 6;
    const bool red = ((row - 13) / 5) % 2 == 0;
    for (int column = 40 - half; column <= 40 + half; ++column) {
      const bool shaded = column > 40 + half / 2;
      art.Put(column, row, shaded ? kDark : kFull, red ? (shaded ? 4 : 12) : (shaded ? 7 : 15), 0);
    }
  }
  for (int row : {20, 29, 38}) art.Put(40, row, kLeftHalf, 0, 0);  // windows
  art.Fill(39, 44, 41, 46, kFull, 6);                              // the door
  art.Put(40, 44, kLowerHalf, 14, 6);

  // Rocks round the base, then the sea with its foam.
  for (int row = 46; row <= 53; ++row) {
    const int half = 12 + (row - 46) * 3 + dice.Roll(3);
    for (int column = 40 - half; column <= 40 + half; ++column) {
      if (row == 46 && std::abs(column - 40) < 9) continue;
      const int roll = dice.Roll(6);
      art.Put(column, row, roll < 2 ? kDark : roll < 4 ? kMedium : kFull, roll == 5 ? 6 : 8);
    }
  }
  // Full rows of sea wrap by themselves; the last one stops short of column
  // 80 so that its line end, not a wrap, brings the signature row.
  for (int row = 50; row <= kRows - 1; ++row)
    for (int column = 1; column <= (row == kRows - 1 ? 79 : 80); ++column) {
      if (art.At(column, row).ch != ' ' && row < 54) continue;
      const int roll = dice.Roll(10);
      art.Put(column, row, roll < 2 ? kAlmostEqual : roll < 3 ? '~' : ' ', roll < 1 ? 15 : 11, 1);
    }
  for (int column = 14; column <= 66; ++column)
    if (dice.Roll(2) == 0) art.Put(column, 54, kLight, 15, 1);

  art.Text(2, kRows, "the lighthouse", 7);
  art.Text(51, kRows, "hexnail / veltix 93", 8);
  return Encode(art);
}

std::string BbsMenu() {
  std::string s;
  s += ColourSequence(7, 0, false) + kCsi + "2J";
  // Title bar across the whole first row.
  std::string title = "  HARBOUR LIGHTS BBS  \xfa  Node 1  \xfa  2400 baud  \xfa  open 24 hours";
  title.resize(80, ' ');
  s += ColourSequence(15, 1, false) + title;
  // The frame, row by row: corners and sides positioned, the inside
  // skipped with a forward run.
  s += ColourSequence(11, 0, false) + MoveTo(10, 3) + "\xc9" + Repeat(205, 58) + "\xbb";
  for (int row = 4; row <= 20; ++row) s += MoveTo(10, row) + "\xba" + kCsi + "58C\xba";
  s += MoveTo(10, 21) + "\xc8" + Repeat(205, 58) + "\xbc";
  s += MoveTo(10, 5) + "\xcc" + Repeat(205, 58) + "\xb9";
  // The heading in reverse video.
  s += MoveTo(27, 4) + ColourSequence(7, 0, false) + kCsi + "1;7m" + "   M A I N   M E N U   " + kCsi + "0m";

  struct Item {
    char key;
    const char* text;
    bool isNew;
  };
  const Item items[] = {{'M', "Message bases", false}, {'F', "File areas", false},   {'A', "ANSI gallery", true},
                        {'D', "Door games", false},    {'C', "Chat with sysop", false}, {'W', "Who is online", false},
                        {'G', "Goodbye", false}};
  int row = 7;
  for (const Item& item : items) {
    s += MoveTo(14, row) + ColourSequence(9, 0, false) + "[" + ColourSequence(14, 0, false) + item.key +
         ColourSequence(9, 0, false) + "] " + ColourSequence(7, 0, false) + item.text;
    if (item.isNew) s += "  " + ColourSequence(12, 0, true) + "NEW!";
    row += 2;
  }
  // A divider drawn downwards: the bar, one row down, one column back.
  s += ColourSequence(3, 0, false) + MoveTo(44, 6);
  for (int i = 0; i < 15; ++i) s += std::string("\xb3") + kCsi + "B" + kCsi + "D";
  s += MoveTo(44, 5) + ColourSequence(11, 0, false) + "\xcb" + MoveTo(44, 21) + "\xca";

  // The prompt first; its place is saved while the side panel is drawn.
  s += MoveTo(12, 22) + ColourSequence(10, 0, false) + "Your choice: " + kCsi + "s";
  const char* panel[] = {"Sysop     Tarko", "Co-sysop  Hexnail", "Users     1,207", "Calls     42 today",
                         "Last on   Glimmerfox", "Files     3,911", "Messages  18,550"};
  row = 7;
  for (const char* line : panel) {
    s += MoveTo(47, row) + ColourSequence(3, 0, false) + std::string(line, 10) + ColourSequence(11, 0, false) +
         (line + 10);
    row += 2;
  }
  s += MoveTo(1, 23) + ColourSequence(8, 0, false) + Repeat(196, 79);
  s += MoveTo(3, 24) + ColourSequence(8, 0, false) + "tarko / veltix 93" + kCsi + "K";
  s += MoveTo(60, 24) + ColourSequence(7, 0, false) + "online: 00:01";
  s += kCsi + std::string("u") + ColourSequence(15, 0, false) + "A" + kCsi + "D";
  return s;
}

std::string ColourChart() {
  std::string s;
  s += "\x0c";  // a form feed clears the screen as well
  s += MoveTo(28, 2) + ColourSequence(15, 0, false) + "C O L O U R   C H A R T";
  s += MoveTo(5, 3) + ColourSequence(8, 0, false) + Repeat(205, 71);
  s += MoveTo(5, 4) + ColourSequence(7, 0, false) + "   ";
  for (int fg = 0; fg < 8; ++fg) s += "  3" + std::to_string(fg) + "   ";
  // One row per background, each foreground plain and bold.
  for (int bg = 0; bg < 8; ++bg) {
    s += MoveTo(5, 5 + bg) + ColourSequence(7, 0, false) + "4" + std::to_string(bg) + " ";
    for (int fg = 0; fg < 8; ++fg) {
      s += kCsi + std::string("0;3") + std::to_string(fg) + ";4" + std::to_string(bg) + "m Ab";
      s += kCsi + std::string("1m Ab ") + kCsi + "0m";
    }
  }
  // Shaded ramps in every colour.
  s += MoveTo(8, 14);
  for (int fg = 0; fg < 16; ++fg) s += ColourSequence(static_cast<uint8_t>(fg), 0, false) + "\xb0\xb1\xb2\xdb";
  s += MoveTo(8, 15);
  for (int fg = 0; fg < 16; ++fg) s += ColourSequence(static_cast<uint8_t>(fg), 0, false) + "\xdb\xb2\xb1\xb0";

  // The modes.
  s += MoveTo(8, 17) + kCsi + "0;1;37mbold" + kCsi + "0m   " + kCsi + "5mblink" + kCsi + "0m   " + kCsi +
       "7m reverse " + kCsi + "0m   " + kCsi + "1;5;33;41m all at once " + kCsi + "0m   " + kCsi +
       "1m" + kCsi + "32mbold stays" + kCsi + "36m with colours" + kCsi + "0m";
  s += MoveTo(8, 19) + ColourSequence(7, 0, false) + "reverse twice: " + kCsi + "7m on " + kCsi + "7m off" +
       kCsi + "0m   reverse and red: " + kCsi + "7m " + kCsi + "31m light grey on red " + kCsi + "0m";
  s += MoveTo(5, 21) + ColourSequence(8, 0, false) + Repeat(205, 71);
  s += MoveTo(5, 22) + ColourSequence(7, 0, false) + "blink, bold and a background together: " +
       kCsi + "5;1;37;44m" + "blinking white on blue" + kCsi + "0m";
  s += MoveTo(57, 24) + ColourSequence(8, 0, false) + "glimmerfox / veltix 93";
  return s;
}

std::string FlipBook() {
  std::string s;
  s += ColourSequence(7, 0, false) + kCsi + "2J";
  s += MoveTo(3, 1) + ColourSequence(10, 0, false) + "flip book" + ColourSequence(8, 0, false) +
       "  -  press S in the menu for slow display, then watch";
  s += MoveTo(1, 21) + ColourSequence(2, 0, false) + Repeat(kUpperHalf, 79);
  s += MoveTo(1, 22) + ColourSequence(2, 0, false) + Repeat(kLight, 79);
  int oldColumn = 0, oldRow = 0;
  const double bounceLength = 24.0;
  for (int column = 3; column <= 74; ++column) {
    const double phase = std::fmod(column - 3, bounceLength) / bounceLength;
    const double height = 16.0 * (1.0 - 0.25 * ((column - 3) / bounceLength));
    const int row = 20 - static_cast<int>(std::lround(4 * height * phase * (1 - phase)));
    if (oldRow != 0) s += MoveTo(oldColumn, oldRow) + "   ";
    if (oldRow != 0) s += MoveTo(oldColumn, 21) + ColourSequence(2, 0, false) + Repeat(kUpperHalf, 3);
    s += MoveTo(column, row) + ColourSequence(12, 0, false) + "\xde\xdb\xdd";
    s += MoveTo(column, 21) + ColourSequence(8, 0, false) + Repeat(kUpperHalf, 3);
    // Idle moves: each byte costs a millisecond in slow display.
    for (int i = 0; i < 12; ++i) s += kCsi + std::string("0C");
    oldColumn = column;
    oldRow = row;
  }
  // The end card: the sky above the ball is cleared, the words go there.
  s += MoveTo(40, 12) + ColourSequence(7, 0, false) + kCsi + "1J" + kCsi + "J";
  s += MoveTo(1, 6) + ColourSequence(14, 0, false) + "\t\t\t\tT H E   E N D";
  s += MoveTo(27, 8) + ColourSequence(8, 0, false) + "hexnail / veltix 93 - " + "oops\x08\x08\x08\x08" + "thanks";
  s += kCsi + std::string("K");
  return s;
}

std::string PackInfo() {
  Canvas art(80, 25);
  for (int column = 1; column <= 80; ++column) {
    const uint8_t ramp[4] = {kFull, kDark, kMedium, kLight};
    const int distance = std::abs(column - 40);
    const uint8_t ch = distance > 36 ? ramp[3] : distance > 33 ? ramp[2] : distance > 30 ? ramp[1] : ramp[0];
    art.Put(column, 1, ch, 4, 0);
    art.Put(column, 3, ch, 4, 0);
  }
  art.Fill(9, 2, 72, 2, ' ', 15, 4);
  art.Text(18, 2, "V E L T i X   A R T   P A C K   1 - 3 0 - 9 3", 15, 4);
  art.Put(26, 2, 'i', 14, 4);

  art.Box(3, 5, 78, 20, 8, 0, false);
  art.Text(6, 5, " release notes ", 11);
  art.Text(6, 7, "Seven pieces of ANSI art, drawn by three people in one long night.", 7);
  art.Text(6, 8, "View them with the ARTVIEW program of this pack: start it in this", 7);
  art.Text(6, 9, "folder, choose a piece with the arrow keys and press ENTER.", 7);
  const char* pieces[][3] = {{"SUNSET.ANS", "Sunset over the bay", "Glimmerfox"},
                             {"TOWER.ANS", "The lighthouse (scrolls!)", "Hexnail"},
                             {"BBSMENU.ANS", "Harbour Lights BBS menu", "Tarko"},
                             {"PALETTE.ANS", "Colour chart", "Glimmerfox"},
                             {"FLIPBOOK.ANS", "Bouncing ball", "Hexnail"},
                             {"GREETS.ANS", "Greetings", "Tarko"},
                             {"PACKINFO.ANS", "This file", "VELTiX"}};
  int row = 11;
  for (const auto& piece : pieces) {
    art.Put(6, row, kBullet, 12);
    art.Text(8, row, piece[0], 14);
    art.Text(23, row, piece[1], 7);
    art.Text(52, row, piece[2], 11);
    ++row;
  }
  art.Text(6, 19, "F fast display   S slow display   Q quit", 8);
  art.Text(3, 22, "Nothing after the end of this file is ever shown by the viewer.", 8);
  art.Text(56, 24, "veltix \xfa january 1993", 8);

  // A record of facts about the file, behind the Ctrl-Z that ends it.
  std::string record = "ARTREC01";
  auto field = [&record](const std::string& text, size_t width) {
    record += text.substr(0, width) + std::string(width - std::min(width, text.size()), ' ');
  };
  field("Release notes", 35);
  field("VELTiX", 20);
  field("VELTiX", 20);
  field("19930130", 8);
  record += std::string(kCsi) + "2J" + kCsi + "1;5;31m" + "THIS RECORD MUST NEVER BE SHOWN";
  record.resize(128, ' ');
  return Encode(art) + "\x1a" + record;
}

std::string Greets() {
  Canvas art(80, 25);
  const uint8_t colours[5] = {15, 13, 13, 5, 5};
  const int width = BigTextWidth("GREETS", 2);
  BigText(art, (80 - width) / 2 + 1, 2, "GREETS", colours, 2);
  art.Fill(1, 8, 80, 8, kUpperHalf, 5);
  const char* groups[] = {"Night Owls",   "Square Wave",     "The Lamplighters", "Pixel Dust",
                          "Red Tide",     "Northern Signal", "Paper Lantern",    "Static Bloom",
                          "Glass Harbor", "Copper Mile",     "Low Orbit",        "Quiet Storm"};
  int index = 0;
  for (int row = 11; row <= 14; ++row)
    for (int column : {8, 33, 58}) {
      art.Put(column, row, kBullet, 13);
      art.Text(column + 2, row, groups[index], index % 2 ? 15 : 7);
      ++index;
    }
  art.Box(6, 17, 75, 21, 5, 0, true);
  art.Text(10, 19, "and to everybody who still calls the boards at 2400 baud", 13);
  art.Text(58, 24, "tarko / veltix 93", 8);
  std::string s = Encode(art);
  // The sign-off goes to the tab stops.
  s += MoveTo(1, 23) + ColourSequence(8, 0, false) + "\t\tsee you in the next pack";
  return s;
}

// --- The screen images -------------------------------------------------

std::string Opener() {
  Canvas art(80, 25);
  Dice dice(42);
  for (int row = 1; row <= 3; ++row) art.Fill(1, row, 80, row, row == 1 ? kDark : row == 2 ? kMedium : kLight, 1);
  Stars(art, dice, 4, 24, 60, 0);
  art.Fill(7, 5, 74, 15, ' ', 7, 0);
  art.Box(6, 4, 75, 16, 12, 0, true);
  const uint8_t colours[5] = {14, 14, 12, 12, 4};
  const int width = BigTextWidth("VELTiX", 2);
  BigText(art, (80 - width) / 2 + 1, 6, "VELTiX", colours, 2);
  art.Text(33, 13, "A R T   P A C K", 15);
  art.Text(34, 14, "1 - 3 0 - 9 3", 14);
  art.Text(19, 19, "seven pieces of ANSI  \xfa  one long night  \xfa  one viewer", 7);
  art.Text(32, 22, "press any key", 11, 0, true);
  for (int row = 23; row <= 25; ++row) art.Fill(1, row, row == 25 ? 79 : 80, row, row == 23 ? kLight : row == 24 ? kMedium : kDark, 1);
  art.Fill(29, 22, 31, 22, ' ', 7);
  return Encode(art);
}

std::string MenuBackground() {
  Canvas art(80, 25);
  Dice dice(7);
  // Rows 1-18 belong to the picture: a harbour town at night under the
  // title. The menu draws over rows 19-25 but leaves columns 76-80 of rows
  // 20-23, where a small lamp stands; rows it does not write show the dots.
  Stars(art, dice, 1, 12, 50, 0);
  const uint8_t colours[5] = {15, 15, 14, 14, 6};
  const int width = BigTextWidth("ART PACK", 1);
  BigText(art, (80 - width) / 2 + 1, 2, "ART PACK", colours, 1);
  art.Text(27, 9, "V E L T i X   1 - 3 0 - 9 3", 12);
  art.Put(35, 9, 'i', 14);

  // Roofs of different heights with lit windows.
  int column = 1;
  while (column <= 80) {
    const int wide = 4 + dice.Roll(6), top = 11 + dice.Roll(4);
    const uint8_t wall = dice.Roll(2) == 0 ? kDark : kMedium;
    for (int x = column; x < column + wide && x <= 80; ++x) {
      art.Put(x, top, kLowerHalf, 8);
      for (int y = top + 1; y <= 15; ++y) {
        const bool window = (x - column) % 2 == 1 && (y - top) % 2 == 0 && dice.Roll(3) != 0;
        art.Put(x, y, window ? 254 : wall, window ? 14 : 8);
      }
    }
    column += wide + dice.Roll(2);
  }
  // The water, with the windows' light on it.
  for (int row = 16; row <= 18; ++row)
    for (int x = 1; x <= 80; ++x) {
      const uint8_t above = art.At(x, 15).ch;
      const bool glint = above == 254 && dice.Roll(2) == 0;
      art.Put(x, row, glint ? kUpperHalf : dice.Roll(9) == 0 ? '~' : ' ', glint ? 6 : 9, 1);
    }
  art.Text(20, 17, " choose a piece and press ENTER to view it ", 14, 1);

  for (int row = 19; row <= 25; ++row) art.Fill(1, row, row == 25 ? 79 : 80, row, kMiddleDot, 1, 0);
  art.Text(77, 20, "\xdc\xdb\xdc", 14);
  art.Text(77, 21, "\xdb\xdb\xdb", 12);
  art.Text(77, 22, "\xdb\xdb\xdb", 15);
  art.Text(76, 23, "\xdb\xdb\xdb\xdb\xdb", 8);
  return Encode(art);
}

std::string Catalogue() {
  const char* lines[] = {
      "VELTiX art pack 1-30-93: the list of pieces for the viewer.",
      "Lines before the #B line are ignored; each line after it is",
      "FILE NAME,DESCRIPTION. A line with no file name is a heading.",
      "#B",
      "PACKINFO.ANS,Read me first: the release notes         VELTiX",
      ",      ~~~ scenery ~~~",
      "SUNSET.ANS,Sunset over the bay                    Glimmerfox",
      "TOWER.ANS,The lighthouse, tall enough to scroll   Hexnail",
      ",      ~~~ screens ~~~",
      "BBSMENU.ANS,Harbour Lights BBS main menu           Tarko",
      "PALETTE.ANS,Colour chart: modes and shades         Glimmerfox",
      "FLIPBOOK.ANS,Bouncing ball - best in slow display   Hexnail",
      ",      ~~~ words ~~~",
      "GREETS.ANS,Greetings to our friends               Tarko",
      "LATE.ANS,The piece that missed the deadline     nobody",
  };
  std::string s;
  for (const char* line : lines) s += std::string(line) + "\r\n";
  return s + "\x1a";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: packart PACK_FOLDER SCREEN_SOURCE_FOLDER\n");
    return 2;
  }
  const std::string pack = argv[1], screens = argv[2];
  WriteFile(pack + "/CONFIG.DAT", Catalogue());
  WriteFile(pack + "/SUNSET.ANS", Sunset());
  WriteFile(pack + "/TOWER.ANS", Lighthouse());
  WriteFile(pack + "/BBSMENU.ANS", BbsMenu());
  WriteFile(pack + "/PALETTE.ANS", ColourChart());
  WriteFile(pack + "/FLIPBOOK.ANS", FlipBook());
  WriteFile(pack + "/PACKINFO.ANS", PackInfo());
  WriteFile(pack + "/GREETS.ANS", Greets());
  WriteFile(screens + "/OPENER.ANS", Opener());
  WriteFile(screens + "/LOADBG.ANS", MenuBackground());
  return 0;
}
