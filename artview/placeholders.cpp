// Placeholders until the catalogue and the menu land: the catalogue stays
// empty and the menu waits for one key.
#include "artview/catalogue.h"
#include "artview/menu.h"
#include "pcservices/heap.h"
#include "pcservices/text_console.h"

CatalogueEntry* CatalogueHead = nullptr;
CatalogueEntry* CatalogueLast = nullptr;
CatalogueEntry* CurrentEntry = nullptr;
bool QuitRequested = false;
bool FastDisplay = true;

std::string FileNameOf(const CatalogueEntry& entry) { return std::string(entry.fileName, entry.fileNameLength); }
std::string DescriptionOf(const CatalogueEntry& entry) {
  return std::string(entry.description, entry.descriptionLength);
}

// Placeholder: the head sentinel alone.
void CatalogueInit() {
  CatalogueHead = static_cast<CatalogueEntry*>(HeapTake(sizeof(CatalogueEntry), "CatalogueInit"));
  CatalogueLast = CurrentEntry = CatalogueHead;
}

// Placeholder: reads nothing yet.
void CatalogueLoad() {}

// Placeholder: waits for one key where the menu will be.
void RunViewer() {
  QuitRequested = false;
  GetKey();
  QuitRequested = true;
}
