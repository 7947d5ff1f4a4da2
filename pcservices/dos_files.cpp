#include "pcservices/dos_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "pcservices/dos_names.h"
#include "pcservices/host_files.h"
#include "pcservices/machine.h"
#include "pcservices/machine_internal.h"

namespace {

// DOS gives a program 20 handles, five of them taken by the standard files.
constexpr int kDosFileHandles = 15;
constexpr size_t kReadBufferBytes = 4096;

struct OpenDosFile {
  bool inUse = false;
  int hostHandle = -1;
  std::vector<uint8_t> buffer;
  size_t position = 0;
  size_t length = 0;
  bool hostAtEnd = false;
};

struct DosFilesState {
  std::array<OpenDosFile, kDosFileHandles> files;
  std::string driveRoot = ".";
  HostFiles* host = nullptr;
};

DosFilesState Dos;

// With no host files installed every name is missing.
class NoHostFiles final : public HostFiles {
 public:
  HostFileError ListDirectory(const std::string&, std::vector<HostDirectoryEntry>&) override { return HostFileError::NotFound; }
  HostFileError OpenForReading(const std::string&, int&) override { return HostFileError::NotFound; }
  HostFileError Read(int, uint8_t*, size_t, size_t& got) override { got = 0; return HostFileError::Io; }
  HostFileError Size(int, uint64_t&) override { return HostFileError::Io; }
  HostFileError Close(int) override { return HostFileError::None; }
};

HostFiles* Host() {
  static NoHostFiles none;
  return Dos.host != nullptr ? Dos.host : &none;
}

int DosErrorOf(HostFileError error) {
  switch (error) {
    case HostFileError::None: return kDosOk;
    case HostFileError::NotFound: return kDosFileNotFound;
    case HostFileError::NotADirectory: return kDosPathNotFound;
    case HostFileError::IsADirectory: return kDosAccessDenied;
    case HostFileError::AccessDenied: return kDosAccessDenied;
    case HostFileError::TooManyOpen: return kDosTooManyOpenFiles;
    case HostFileError::Io: return kDosReadFault;
  }
  return kDosGeneralFailure;
}

// Splits a DOS name into its path parts: the drive is dropped (every drive
// is the same emulated one), "." parts vanish and ".." never climbs above
// the drive's root.
std::vector<std::string> DosPathParts(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    name.remove_prefix(2);
  std::vector<std::string> parts;
  std::string part;
  auto finish = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/')
      finish();
    else
      part += c;
  }
  finish();
  return parts;
}

// The host entry that a DOS name part stands for among a folder's entries,
// sorted by name: the exact name, else the first equal in any letter case,
// else the one whose alias it is.
const HostDirectoryEntry* EntryForDosPart(const std::vector<HostDirectoryEntry>& entries, std::string_view part) {
  for (const HostDirectoryEntry& entry : entries)
    if (entry.name == part) return &entry;
  for (const HostDirectoryEntry& entry : entries)
    if (SameDosName(entry.name, part)) return &entry;
  std::vector<std::string> names;
  for (const HostDirectoryEntry& entry : entries) names.push_back(entry.name);
  const std::vector<std::string> dosNames = DosNamesOfFolder(names);
  for (size_t i = 0; i < entries.size(); ++i)
    if (SameDosName(dosNames[i], part)) return &entries[i];
  return nullptr;
}

// Finds the host entry that a DOS name part stands for in a host folder.
HostFileError FindEntry(const std::string& folder, const std::string& part, HostDirectoryEntry& found) {
  std::vector<HostDirectoryEntry> entries;
  HostFileError error = Host()->ListDirectory(folder, entries);
  if (error != HostFileError::None) return error;
  std::sort(entries.begin(), entries.end(),
            [](const HostDirectoryEntry& a, const HostDirectoryEntry& b) { return a.name < b.name; });
  const HostDirectoryEntry* entry = EntryForDosPart(entries, part);
  if (entry == nullptr) return HostFileError::NotFound;
  found = *entry;
  return HostFileError::None;
}

int ResolveHostPath(std::string_view dosName, std::string& hostPath) {
  std::vector<std::string> parts = DosPathParts(dosName);
  if (parts.empty()) return kDosFileNotFound;
  std::string folder = Dos.driveRoot;
  for (size_t i = 0; i < parts.size(); ++i) {
    HostDirectoryEntry entry;
    HostFileError error = FindEntry(folder, parts[i], entry);
    const bool last = i + 1 == parts.size();
    if (error == HostFileError::NotFound) return last ? kDosFileNotFound : kDosPathNotFound;
    if (error != HostFileError::None) return DosErrorOf(error);
    if (!last && !entry.isDirectory) return kDosPathNotFound;
    if (last && entry.isDirectory) return kDosAccessDenied;  // DOS opens no folder as a file
    folder += "/" + entry.name;
  }
  hostPath = folder;
  return kDosOk;
}

// Every DOS call is work of the program: a program that reads a file
// between two key polls is not idling.
OpenDosFile* FileOf(DosFile& file) {
  NoteProgramActivity();
  if (file.handle < 0 || file.handle >= kDosFileHandles) return nullptr;
  OpenDosFile& open = Dos.files[static_cast<size_t>(file.handle)];
  return open.inUse ? &open : nullptr;
}

// The next byte of the file without taking it; `has` is false at the end.
int PeekByte(OpenDosFile& open, uint8_t& byte, bool& has) {
  if (open.position == open.length && !open.hostAtEnd) {
    size_t got = 0;
    HostFileError error = Host()->Read(open.hostHandle, open.buffer.data(), kReadBufferBytes, got);
    if (error != HostFileError::None) return DosErrorOf(error);
    open.position = 0;
    open.length = got;
    if (got == 0) open.hostAtEnd = true;
  }
  has = open.position < open.length;
  if (has) byte = open.buffer[open.position];
  return kDosOk;
}

}  // namespace

void InstallHostFiles(HostFiles* files) { Dos.host = files; }

void SetDosDriveRoot(std::string hostFolder) { Dos.driveRoot = std::move(hostFolder); }

void ResetDosFiles() {
  for (OpenDosFile& open : Dos.files)
    if (open.inUse) Host()->Close(open.hostHandle);
  Dos.files = {};
}

int DosOpen(std::string_view dosName, DosFile& file) {
  NoteProgramActivity();
  file.handle = -1;
  auto slot = std::find_if(Dos.files.begin(), Dos.files.end(), [](const OpenDosFile& f) { return !f.inUse; });
  if (slot == Dos.files.end()) return kDosTooManyOpenFiles;
  std::string hostPath;
  int error = ResolveHostPath(dosName, hostPath);
  if (error != kDosOk) return error;
  int hostHandle = -1;
  HostFileError hostError = Host()->OpenForReading(hostPath, hostHandle);
  if (hostError != HostFileError::None) return DosErrorOf(hostError);
  *slot = OpenDosFile{};
  slot->inUse = true;
  slot->hostHandle = hostHandle;
  slot->buffer.resize(kReadBufferBytes);
  file.handle = static_cast<int>(slot - Dos.files.begin());
  return kDosOk;
}

int DosClose(DosFile& file) {
  OpenDosFile* open = FileOf(file);
  if (open == nullptr) return kDosInvalidHandle;
  HostFileError error = Host()->Close(open->hostHandle);
  *open = OpenDosFile{};
  file.handle = -1;
  return DosErrorOf(error);
}

int DosFileSize(DosFile& file, uint32_t& size) {
  OpenDosFile* open = FileOf(file);
  if (open == nullptr) return kDosInvalidHandle;
  uint64_t hostSize = 0;
  HostFileError error = Host()->Size(open->hostHandle, hostSize);
  size = static_cast<uint32_t>(std::min<uint64_t>(hostSize, 0xFFFFFFFFu));
  return DosErrorOf(error);
}

int DosReadBlock(DosFile& file, uint8_t* bytes, size_t count, size_t& got) {
  got = 0;
  OpenDosFile* open = FileOf(file);
  if (open == nullptr) return kDosInvalidHandle;
  while (got < count) {
    uint8_t byte = 0;
    bool has = false;
    int error = PeekByte(*open, byte, has);
    if (error != kDosOk) return error;
    if (!has) break;
    size_t take = std::min(count - got, open->length - open->position);
    std::copy_n(open->buffer.data() + open->position, take, bytes + got);
    open->position += take;
    got += take;
  }
  return kDosOk;
}

int DosTextEof(DosFile& file, bool& atEnd) {
  OpenDosFile* open = FileOf(file);
  if (open == nullptr) return kDosInvalidHandle;
  uint8_t byte = 0;
  bool has = false;
  int error = PeekByte(*open, byte, has);
  atEnd = !has || byte == kDosEndOfText;
  return error;
}

int DosReadChar(DosFile& file, uint8_t& ch) {
  OpenDosFile* open = FileOf(file);
  if (open == nullptr) return kDosInvalidHandle;
  bool has = false;
  int error = PeekByte(*open, ch, has);
  if (error != kDosOk) return error;
  if (!has || ch == kDosEndOfText) {
    ch = kDosEndOfText;  // the end of a text reads as Ctrl-Z, and stays there
    return kDosOk;
  }
  ++open->position;
  return kDosOk;
}

int DosReadLine(DosFile& file, std::string& line) {
  line.clear();
  OpenDosFile* open = FileOf(file);
  if (open == nullptr) return kDosInvalidHandle;
  for (;;) {
    uint8_t byte = 0;
    bool has = false;
    int error = PeekByte(*open, byte, has);
    if (error != kDosOk) return error;
    if (!has || byte == kDosEndOfText) return kDosOk;
    ++open->position;
    if (byte == 13) break;
    if (line.size() < kTextLineLimit) line += static_cast<char>(byte);
  }
  uint8_t byte = 0;
  bool has = false;
  int error = PeekByte(*open, byte, has);
  if (error != kDosOk) return error;
  if (has && byte == 10) ++open->position;
  return kDosOk;
}
