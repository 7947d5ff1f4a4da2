#include "pcservices/speaker.h"

#include <cmath>

#include "pcservices/machine_internal.h"

namespace {

struct SpeakerState {
  uint8_t systemControl = 0;
  uint16_t divisor = 0;
  bool expectHighByte = false;
  uint8_t lowByte = 0;
  int requestedHz = 0;
  bool sounding = false;
  uint16_t soundingDivisor = 0;
};

SpeakerState Speaker;

void UpdateSound() {
  bool sounding = (Speaker.systemControl & kSpeakerGateBits) == kSpeakerGateBits && Speaker.divisor != 0;
  if (sounding && (!Speaker.sounding || Speaker.divisor != Speaker.soundingDivisor)) {
    double hz = SpeakerFrequencyHz();
    int named = Speaker.requestedHz != 0 ? Speaker.requestedHz : static_cast<int>(std::lround(hz));
    Speaker.sounding = true;
    Speaker.soundingDivisor = Speaker.divisor;
    PostMachineEvent(MachineEventKind::ToneOn, named, hz);
  } else if (!sounding && Speaker.sounding) {
    Speaker.sounding = false;
    PostMachineEvent(MachineEventKind::ToneOff, 0);
  }
}

}  // namespace

void ResetSpeaker() { Speaker = SpeakerState{}; }

bool IsSpeakerPort(uint16_t port) {
  return port == kPortPitChannel2 || port == kPortPitControl || port == kPortSystemControl;
}

void SpeakerPortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case kPortPitControl:
      // Only channel 2 with low byte then high byte is modelled.
      if ((value >> 6) == 2) Speaker.expectHighByte = false;
      break;
    case kPortPitChannel2:
      if (!Speaker.expectHighByte) {
        Speaker.lowByte = value;
        Speaker.expectHighByte = true;
      } else {
        Speaker.divisor = static_cast<uint16_t>(Speaker.lowByte | (value << 8));
        Speaker.expectHighByte = false;
        UpdateSound();
      }
      break;
    case kPortSystemControl:
      Speaker.systemControl = value;
      UpdateSound();
      break;
  }
}

uint8_t SpeakerPortIn(uint16_t port) {
  if (port == kPortSystemControl) return Speaker.systemControl;
  return 0;
}

bool SpeakerSounding() { return Speaker.sounding; }

double SpeakerFrequencyHz() {
  uint32_t divisor = Speaker.divisor == 0 ? 65536u : Speaker.divisor;
  return static_cast<double>(kPitClockHz) / divisor;
}

void NoteRequestedToneHz(int hz) { Speaker.requestedHz = hz; }
