// first_frame: how long a program takes from its start to its first picture
// on an X screen, and optionally how much memory it holds a while later.
//
//   first_frame [--settle MS] PROGRAM [ARGUMENT...]
//
// The screen must be black when it starts (a virtual X server started with
// -br and nothing else on it). The program is started with its output sent
// to /dev/null, and the X server reports every rectangle drawn on the
// screen (the Damage extension, so nothing is polled); the first rectangle
// with a pixel that is not black is the first frame, as a window's own
// black background and a cleared first frame are not. Prints
//   first_frame_ms T     milliseconds from before the start to that frame
//   rss_kb K             with --settle: the program's resident memory MS
//                        milliseconds after its first frame
// then ends the program (SIGTERM, SIGKILL after 3 s). Exit 1 when the
// program ends or shows nothing within 20 s, 2 for wrong arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(20);
constexpr auto kBlackScreenWait = std::chrono::seconds(3);
constexpr auto kEndGrace = std::chrono::seconds(3);

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Whether any pixel of the rectangle of the screen has a colour.
bool ShowsColour(Display* display, Window root, int x, int y, unsigned width, unsigned height) {
  if (width == 0 || height == 0) return false;
  XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long colourBits = image->red_mask | image->green_mask | image->blue_mask;
  bool coloured = false;
  if (image->bits_per_pixel == 32) {
    for (unsigned row = 0; row < height && !coloured; ++row) {
      const auto* pixels = reinterpret_cast<const uint32_t*>(image->data + row * image->bytes_per_line);
      for (unsigned column = 0; column < width; ++column) {
        if ((pixels[column] & colourBits) != 0) {
          coloured = true;
          break;
        }
      }
    }
  } else {
    for (unsigned row = 0; row < height && !coloured; ++row)
      for (unsigned column = 0; column < width && !coloured; ++column)
        coloured = (XGetPixel(image, static_cast<int>(column), static_cast<int>(row)) & colourBits) != 0;
  }
  XDestroyImage(image);
  return coloured;
}

bool ScreenShowsColour(Display* display, Window root) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  return ShowsColour(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                     static_cast<unsigned>(attributes.height));
}

pid_t Start(char** command) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 1);
    dup2(nothing, 2);
    execvp(command[0], command);
    _exit(127);
  }
  return pid;
}

bool Ended(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  const auto start = Clock::now();
  while (!Ended(pid)) {
    if (Clock::now() - start > kEndGrace) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: first_frame [--settle MS] PROGRAM [ARGUMENT...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long settleMs = -1;
  if (first < argc && std::strcmp(argv[first], "--settle") == 0) {
    if (first + 1 >= argc) Usage();
    char* end = nullptr;
    settleMs = std::strtol(argv[first + 1], &end, 10);
    if (*end != '\0' || settleMs < 0) Usage();
    first += 2;
  }
  if (first >= argc) Usage();

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_frame: cannot open the X display\n");
    return 1;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "first_frame: the X server has no Damage extension\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  // A window left by a program ended just before may take a moment to go.
  const auto waitStart = Clock::now();
  while (ScreenShowsColour(display, root)) {
    if (Clock::now() - waitStart > kBlackScreenWait) {
      std::fprintf(stderr, "first_frame: the screen is not black before the start\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const Damage damage = XDamageCreate(display, root, XDamageReportRawRectangles);
  XSync(display, False);

  const auto start = Clock::now();
  const pid_t pid = Start(argv + first);
  if (pid < 0) {
    std::perror("first_frame: fork");
    return 1;
  }
  double firstFrameMs = -1;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  while (firstFrameMs < 0) {
    while (firstFrameMs < 0 && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damageEvent + XDamageNotify) continue;
      const XRectangle& area = reinterpret_cast<XDamageNotifyEvent&>(event).area;
      if (ShowsColour(display, root, area.x, area.y, area.width, area.height)) firstFrameMs = MillisecondsSince(start);
    }
    if (firstFrameMs >= 0) break;
    if (Ended(pid)) {
      std::fprintf(stderr, "first_frame: %s ended before it showed anything\n", argv[first]);
      return 1;
    }
    if (Clock::now() - start > kGiveUp) {
      std::fprintf(stderr, "first_frame: %s showed nothing in %lld s\n", argv[first],
                   static_cast<long long>(kGiveUp.count()));
      End(pid);
      return 1;
    }
    poll(&connection, 1, 5);
  }
  XDamageDestroy(display, damage);
  XSync(display, True);
  std::printf("first_frame_ms %.1f\n", firstFrameMs);

  if (settleMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long residentKb = Ended(pid) ? -1 : ResidentKb(pid);
    if (residentKb < 0) {
      std::fprintf(stderr, "first_frame: %s ended before its memory was read\n", argv[first]);
      XCloseDisplay(display);
      return 1;
    }
    std::printf("rss_kb %ld\n", residentKb);
  }
  End(pid);
  XCloseDisplay(display);
  return 0;
}
