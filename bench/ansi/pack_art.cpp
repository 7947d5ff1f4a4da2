#include "bench/ansi/pack_art.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/sauce/sauce.h"

std::vector<std::string> DemoPackPieceNames() {
  std::vector<std::string> names;
  std::istringstream list(DEMO_PACK_PIECES);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

std::vector<std::string> ReadDemoPackPieces(const std::vector<std::string>& names) {
  std::vector<std::string> pieces;
  for (const std::string& name : names) {
    const std::string path = std::string(DEMO_PACK_PATH) + "/" + name;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file || bytes.empty()) {
      std::fprintf(stderr, "cannot read the demo pack's piece %s\n", path.c_str());
      std::exit(1);
    }
    pieces.emplace_back(WithoutSauce(bytes));
  }
  return pieces;
}

std::string RepeatedArt(const std::vector<std::string>& pieces, size_t bytes) {
  size_t roundBytes = 0;
  for (const std::string& piece : pieces) roundBytes += piece.size();
  if (roundBytes == 0) return {};
  std::string art;
  art.reserve(bytes + roundBytes);
  for (size_t i = 0; art.size() < bytes; ++i) art += pieces[i % pieces.size()];
  art.resize(bytes);
  // An escape sequence cut short would run into whatever follows the art.
  const size_t escape = art.rfind('\x1b');
  if (escape != std::string::npos) {
    size_t at = escape + 1;
    if (at < art.size() && art[at] == '[') ++at;
    while (at < art.size() && ((art[at] >= '0' && art[at] <= '9') || art[at] == ';')) ++at;
    if (at == art.size()) art.resize(escape);
  }
  return art;
}
