// The headless frontend: the machine runs as fast as the host allows,
// driven by its scenario. Machine time never waits for the host; while the
// program idles it jumps to the end of the scenario's current wait.
#include <algorithm>

#include "pcservices/frontends/frontend.h"
#include "pcservices/keyboard.h"

namespace {

class HeadlessFrontend final : public Frontend {
 public:
  using Frontend::Frontend;

  bool Start(std::string&) override {
    SetNextSyncTimeNs(0);
    return true;
  }

  bool RealTime() const override { return false; }

  void Sync(SyncReason reason) override {
    const bool programIdle = reason == SyncReason::ProgramIdle;
    for (;;) {
      AdvanceScenario(programIdle);
      if (!programIdle || !KeyBufferEmpty()) break;
      if (auto waitEnd = scenario_.WaitEndNs()) {
        SetMachineTimeNs(std::min(*waitEnd, LimitNs() + 1));
        continue;
      }
      if (scenario_.Finished())
        StopRun(kExitScenarioEnded, "the scenario has no steps left and the program waits for a key");
      break;
    }
    int64_t next = LimitNs() + 1;
    if (auto waitEnd = scenario_.WaitEndNs()) next = std::min(next, *waitEnd);
    SetNextSyncTimeNs(next);
  }
};

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessFrontend(const MachineSettings& settings) {
  return std::make_unique<HeadlessFrontend>(settings);
}
