#include "pcservices/frontends/frontend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "pcservices/frontends/shots.h"
#include "pcservices/keyboard.h"

namespace {

std::string TimeText(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ns) / 1e6);
  return text;
}

}  // namespace

Frontend::Frontend(const MachineSettings& settings) : settings_(settings) {
  scenario_.takeShot = [this](const std::string& name) {
    std::string error;
    if (!WriteShot(settings_.shotFolder, name, error)) std::fprintf(stderr, "%s: %s\n", settings_.programName.c_str(), error.c_str());
  };
}

Frontend::~Frontend() {
  if (trace_ != nullptr) std::fclose(trace_);
}

bool Frontend::Prepare(const std::string& scenarioText, std::string& error) {
  std::vector<ScenarioStep> steps;
  if (!ParseScenario(scenarioText, steps, error)) return false;
  hasScenario_ = !steps.empty();
  scenario_.Load(std::move(steps));
  if (settings_.tracePath) {
    trace_ = std::fopen(settings_.tracePath->c_str(), "w");
    if (trace_ == nullptr) {
      error = "PCSERVICES_TRACE=" + *settings_.tracePath + " cannot be written: use the path of a writable file";
      return false;
    }
  }
  return true;
}

void Frontend::Trace(const std::string& line) {
  if (trace_ == nullptr) return;
  std::fputs(line.c_str(), trace_);
  std::fputc('\n', trace_);
  std::fflush(trace_);
}

void Frontend::Event(const MachineEvent& event) {
  const std::string time = TimeText(event.timeNs);
  switch (event.kind) {
    case MachineEventKind::ModeSet: Trace(time + " mode " + std::to_string(event.value)); break;
    case MachineEventKind::ToneOn: Trace(time + " tone " + std::to_string(event.value)); break;
    case MachineEventKind::ToneOff: Trace(time + " tone off"); break;
    case MachineEventKind::CursorShown: Trace(time + " cursor shown"); break;
    case MachineEventKind::CursorHidden: Trace(time + " cursor hidden"); break;
  }
  OnMachineEvent(event);
}

void Frontend::AdvanceScenario(bool programIdle) {
  scenario_.Advance(programIdle);
  if (MachineTimeNs() > LimitNs())
    StopRun(kExitScenarioEnded, "machine time passed PCSERVICES_LIMIT_MS=" + std::to_string(settings_.limitMs));
}

void Frontend::SetNextSync(int64_t dueNs) {
  if (auto waitEnd = scenario_.WaitEndNs()) dueNs = std::min(dueNs, std::max(*waitEnd, MachineTimeNs() + 1));
  SetNextSyncTimeNs(dueNs);
}

void Frontend::StopRun(int exitCode, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", settings_.programName.c_str(), why.c_str());
  EndProgram(exitCode);
}

bool Frontend::FinalOutputInColour() const { return isatty(STDOUT_FILENO) == 1; }

void Frontend::EndProgram(int exitCode) {
  if (ending_) std::_Exit(exitCode);
  ending_ = true;
  std::string line = TimeText(MachineTimeNs()) + " exit " + std::to_string(exitCode);
  char word[16];
  for (uint16_t key : WaitingKeyWords()) {
    std::snprintf(word, sizeof word, " 0x%04X", key);
    line += word;
  }
  Trace(line);
  scenario_.RunRemainingAtEnd();
  Close();
  std::string screen = FinalScreenText(FinalOutputInColour());
  std::fwrite(screen.data(), 1, screen.size(), stdout);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(exitCode);
}
