#include "pcservices/program_entry.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "pcservices/dos_files.h"
#include "pcservices/frontends/frontend.h"
#include "pcservices/heap.h"
#include "pcservices/host_files.h"
#include "pcservices/machine.h"
#include "pcservices/text_console.h"

namespace {

[[noreturn]] void RefuseToStart(const std::string& program, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), why.c_str());
  std::exit(kExitBadSetting);
}

bool ReadScenario(const MachineSettings& settings, std::string& text, std::string& error) {
  if (settings.scriptPath) {
    std::ifstream file(*settings.scriptPath, std::ios::binary);
    if (!file) {
      error = "PCSERVICES_SCRIPT=" + *settings.scriptPath + " cannot be read: use the path of a scenario file";
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
  }
  text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  return true;
}

std::unique_ptr<Frontend> ChooseFrontend(const MachineSettings& settings) {
  std::string error;
  auto started = [&](std::unique_ptr<Frontend> frontend) -> std::unique_ptr<Frontend> {
    if (frontend && frontend->Start(error)) return frontend;
    return nullptr;
  };
  switch (settings.display) {
    case DisplayChoice::Window:
      if (auto frontend = started(MakeWindowFrontend(settings))) return frontend;
      RefuseToStart(settings.programName, "PCSERVICES_DISPLAY=window: " +
                                              (error.empty() ? std::string("this build has no window") : error) +
                                              "; valid: window, terminal or headless");
    case DisplayChoice::Terminal:
      if (auto frontend = started(MakeTerminalFrontend(settings))) return frontend;
      RefuseToStart(settings.programName, "PCSERVICES_DISPLAY=terminal: " +
                                              (error.empty() ? std::string("this build has no terminal frontend") : error) +
                                              "; valid: window, terminal or headless");
    case DisplayChoice::Headless:
      break;
    case DisplayChoice::Automatic:
      if (auto frontend = started(MakeWindowFrontend(settings))) return frontend;
      if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        if (auto frontend = started(MakeTerminalFrontend(settings))) return frontend;
      break;
  }
  auto headless = MakeHeadlessFrontend(settings);
  headless->Start(error);
  return headless;
}

}  // namespace

int RunOnPc(const char* programName, void (*program)()) {
  MachineSettings settings;
  settings.programName = programName;
  std::string error;
  if (!ParseMachineSettings(MachineEnvironment(), settings, error)) RefuseToStart(programName, error);

  std::unique_ptr<Frontend> frontend = ChooseFrontend(settings);
  // Headless runs always follow a scenario, from standard input when no
  // file is named; the others only when a file is named.
  std::string scenario;
  if (settings.scriptPath || !frontend->RealTime()) {
    if (!ReadScenario(settings, scenario, error)) RefuseToStart(programName, error);
  }
  if (!frontend->Prepare(scenario, error)) RefuseToStart(programName, error);

  InstallHostFiles(PosixHostFiles());
  SetDosDriveRoot(".");
  SetHeapSize(settings.heapBytes);
  SetMachineSpeed(settings.speed);
  InstallMachineHost(frontend.release());  // lives until the program ends
  ResetMachine();
  StartConsole();
  program();
  EndMachineProgram(0);
}
