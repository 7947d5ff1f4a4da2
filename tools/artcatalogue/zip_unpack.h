// Unpacking a zip pack safely: every entry lands inside one folder.
//
// Refused, before anything is written: absolute names ("/x", "\x", "C:x"),
// names with a ".." part, symbolic links, devices and other special files,
// encrypted entries, two entries of one name, a name that is both a file and
// a folder, more than kUnpackEntryLimit entries, and sizes that add up to
// more than kUnpackByteLimit. Refused while unpacking: an entry that gives
// more bytes than its header says (a zip bomb that lies), a damaged entry.
// Both '/' and '\' separate folders; names are otherwise kept as stored.
// A pack zipped as one folder ("acme-0194/...", all its entries inside)
// unpacks as that folder's contents: the folder it is unpacked into bears
// the pack's name already, and the viewer's names are short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint64_t kUnpackEntryLimit = 10000;
inline constexpr uint64_t kUnpackByteLimit = uint64_t{256} << 20;

struct UnpackOutcome {
  bool unpacked = false;
  std::string failure;             // what went wrong, naming the entry
  std::vector<std::string> files;  // paths inside the folder, as unpacked
  std::string wrappingFolder;      // the zip's one folder, unpacked as its contents; or empty
};

// Unpacks the zip into `folder`, an empty folder. A zip refused before
// unpacking leaves it empty; on a later failure the caller removes what was
// written with the folder (the program unpacks into a temporary folder and
// renames it only when everything is done).
UnpackOutcome UnpackZip(const std::string& zipPath, const std::string& folder);

// Asks an unpacking under way to stop; safe in a signal handler. It fails
// with "interrupted" before the next block it would copy.
void StopUnpacking();
