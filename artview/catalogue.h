// The catalogue: the doubly linked list of art files read from CONFIG.DAT,
// between an empty head and an empty tail sentinel.
#pragma once

#include <cstdint>
#include <string>

inline constexpr size_t kFileNameLimit = 13;
inline constexpr size_t kDescriptionLimit = 60;

struct CatalogueEntry {
  CatalogueEntry* prev;
  CatalogueEntry* next;
  uint8_t fileNameLength;
  char fileName[kFileNameLimit];
  uint8_t descriptionLength;
  char description[kDescriptionLimit];
};

std::string FileNameOf(const CatalogueEntry& entry);
std::string DescriptionOf(const CatalogueEntry& entry);

extern CatalogueEntry* CatalogueHead;
extern CatalogueEntry* CatalogueLast;
extern CatalogueEntry* CurrentEntry;

void CatalogueInit();
// Reads CONFIG.DAT; a failure stops the program with the run-time report.
void CatalogueLoad();
