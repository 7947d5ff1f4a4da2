#include "pcservices/frontends/run_recordings.h"

#include <array>

#include "pcservices/frontends/gif_recording.h"
#include "pcservices/frontends/pacer.h"
#include "pcservices/machine_host.h"

namespace {

// Whether two snapshots make the same picture at the same blink phases: as
// their comparison, but the frame buffer, zero outside mode 0x13, looked at
// only there.
bool SameScreen(const VgaSnapshot& a, const VgaSnapshot& b) {
  return a.mode == b.mode && a.cells == b.cells && a.dac == b.dac && a.cursor.x == b.cursor.x &&
         a.cursor.y == b.cursor.y && a.cursorShown == b.cursorShown && a.cursorStartLine == b.cursorStartLine &&
         a.cursorEndLine == b.cursorEndLine && a.blinkEnabled == b.blinkEnabled && (a.mode != kVideoMode13h || a.frameBuffer == b.frameBuffer);
}

}  // namespace

struct RunRecordings::State {
  RenderOptions options;
  std::function<void(const std::string&)> lost;
  std::array<std::unique_ptr<GifRecording>, 2> recordings;
  // The picture given last, what it was made of, and the machine's
  // snapshot as it was last taken (69 KB each: swapped, never copied).
  std::unique_ptr<VgaSnapshot> shown = std::make_unique<VgaSnapshot>();
  std::unique_ptr<VgaSnapshot> machine = std::make_unique<VgaSnapshot>();
  int64_t shownFrame = 0;
  VisibleBlink shownBlink;
  bool pictureMade = false;
  Picture picture;

  void ReportIfLost(std::unique_ptr<GifRecording>& recording) {
    if (recording == nullptr || recording->Recording()) return;
    if (!recording->Failure().empty()) lost(recording->Failure());
    recording.reset();
  }

  void Give(const VgaSnapshot& vga, int64_t frame) {
    const VisibleBlink blink = VisibleBlinkOf(vga, frame);
    if (pictureMade && blink == shownBlink && SameScreen(vga, *shown)) return;
    const PictureChanges changed = pictureMade
                                       ? RenderSnapshotChanges(vga, frame, *shown, shownFrame, options, picture)
                                       : PictureChanges{};
    if (!pictureMade) RenderSnapshot(vga, frame, options, picture);
    const bool wasMade = pictureMade;
    if (&vga == machine.get()) std::swap(shown, machine);
    else if (&vga != shown.get()) *shown = vga;
    shownFrame = frame;
    shownBlink = blink;
    pictureMade = true;
    for (auto& recording : recordings) {
      if (recording == nullptr) continue;
      if (wasMade) recording->Show(frame, picture, changed);
      else recording->Show(frame, picture);
      ReportIfLost(recording);
    }
  }

  void GiveMachine() {
    TakeVgaSnapshot(*machine);
    Give(*machine, FrameNumberAt(MachineTimeNs()));
  }
};

RunRecordings::RunRecordings(int textDotWidth, std::function<void(const std::string&)> lost)
    : state_(std::make_unique<State>()) {
  state_->options.textDotWidth = textDotWidth;
  state_->lost = std::move(lost);
}

RunRecordings::~RunRecordings() = default;

void RunRecordings::Start(RecordingKind kind, const std::string& path, bool pictureNow) {
  State& s = *state_;
  auto& slot = s.recordings[static_cast<size_t>(kind)];
  slot = std::make_unique<GifRecording>();
  std::string error;
  if (!slot->Start(path, MachineTimeNs(), error)) {
    slot.reset();
    s.lost(error);
    return;
  }
  if (!pictureNow) return;
  // The new recording starts from the picture now, whole.
  TakeVgaSnapshot(*s.machine);
  const int64_t frame = FrameNumberAt(MachineTimeNs());
  s.Give(*s.machine, frame);
  if (s.picture.width > 0) slot->Show(frame, s.picture);
  s.ReportIfLost(slot);
}

void RunRecordings::Finish(RecordingKind kind) {
  State& s = *state_;
  auto& slot = s.recordings[static_cast<size_t>(kind)];
  if (slot == nullptr) return;
  s.GiveMachine();
  if (slot == nullptr) return;
  std::string error;
  if (!slot->Finish(MachineTimeNs(), error)) s.lost(error);
  slot.reset();
}

void RunRecordings::FinishAll() {
  Finish(RecordingKind::WholeRun);
  Finish(RecordingKind::ScenarioPart);
}

bool RunRecordings::Active() const {
  for (const auto& recording : state_->recordings)
    if (recording != nullptr) return true;
  return false;
}

void RunRecordings::Show(const VgaSnapshot& vga, int64_t frameNumber) {
  if (Active()) state_->Give(vga, frameNumber);
}

void RunRecordings::ShowMachine() {
  if (Active()) state_->GiveMachine();
}

void RunRecordings::ShowStandstillUntil(int64_t untilNs) {
  State& s = *state_;
  if (!Active()) return;
  s.GiveMachine();
  // Only blinking changes a standing machine's picture.
  const VgaSnapshot& vga = *s.shown;
  if (vga.mode == kVideoMode13h || (!vga.cursorShown && !AnyCellBlinks(vga))) return;
  for (int64_t t = NextBlinkChangeNs(vga, MachineTimeNs(), true); t < untilNs && Active();
       t = NextBlinkChangeNs(vga, t, true))
    s.Give(vga, FrameNumberAt(t));
}
