#include "pcservices/frontends/whole_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string TemporaryPathOf(const std::string& path) { return path + "." + std::to_string(getpid()) + ".tmp"; }

int OpenForWriting(const std::string& path, std::string& why) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) why = std::strerror(errno);
  return fd;
}

bool WriteAllBytes(int fd, const char* bytes, size_t count, std::string& why) {
  size_t done = 0;
  while (done < count) {
    const ssize_t written = write(fd, bytes + done, count - done);
    if (written >= 0) {
      done += static_cast<size_t>(written);
    } else if (errno != EINTR) {
      why = std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool CloseWritten(int fd, std::string& why) {
  if (close(fd) == 0) return true;
  why = std::strerror(errno);
  return false;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& why) {
  const int fd = OpenForWriting(path, why);
  if (fd < 0) return false;
  const bool written = WriteAllBytes(fd, bytes.data(), bytes.size(), why);
  std::string closeWhy;
  const bool closed = CloseWritten(fd, closeWhy);
  if (written && !closed) why = closeWhy;
  return written && closed;
}

bool GiveFinalName(const std::string& temporary, const std::string& path, std::string& why) {
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

void RemovePartialFile(const std::string& temporary) { unlink(temporary.c_str()); }
