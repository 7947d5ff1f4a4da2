// Art as the demo pack holds it, for measuring: each piece's own bytes
// without its SAUCE record, one piece after another.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The names of the demo pack's pieces, in the order of the pack's file list.
std::vector<std::string> DemoPackPieceNames();

// The named pieces of the demo pack, each without its record. A piece that
// cannot be read ends the program with a line on standard error.
std::vector<std::string> ReadDemoPackPieces(const std::vector<std::string>& names);

// The pieces one after another, over and over, cut at `bytes`, or just
// before an escape sequence that the cut would leave unfinished.
std::string RepeatedArt(const std::vector<std::string>& pieces, size_t bytes);
