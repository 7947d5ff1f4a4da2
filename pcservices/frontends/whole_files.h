// Files that are written whole or not at all: under a temporary name beside
// their own, which they take only once every byte is on the disk. A file
// that fails midway is removed, so nothing cut off ever stands under the
// name a user looks for.
#pragma once

#include <cstddef>
#include <string>

// The temporary name of a file being written: PATH.PID.tmp.
std::string TemporaryPathOf(const std::string& path);

// Opens (creates or empties) a file for writing; -1 with the host's reason.
int OpenForWriting(const std::string& path, std::string& why);
// Writes every byte, through interrupted writes; false with the host's
// reason at the first failure.
bool WriteAllBytes(int fd, const char* bytes, size_t count, std::string& why);
// Closes the file; false with the host's reason, since a full disk may
// show only there.
bool CloseWritten(int fd, std::string& why);

// The bytes as a new file at path (opened, written, closed); false with the
// host's reason.
bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& why);

// The finished temporary file takes its own name; false with the reason.
bool GiveFinalName(const std::string& temporary, const std::string& path, std::string& why);
// Removes what a failed write left under the temporary name.
void RemovePartialFile(const std::string& temporary);
