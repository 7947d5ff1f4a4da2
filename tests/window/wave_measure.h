// Measures a recorded tone: where it sounds and at which frequency.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

struct ToneMeasure {
  bool found = false;
  double startMs = 0;   // first sample above the threshold
  double lengthMs = 0;  // from there to the last one above it
  double hz = 0;        // from the rising zero crossings inside the tone
  int peak = 0;
};

inline ToneMeasure MeasureTone(const std::vector<int16_t>& samples, int sampleRate, int threshold = 200) {
  ToneMeasure m;
  size_t first = samples.size(), last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    int magnitude = std::abs(static_cast<int>(samples[i]));
    if (magnitude > m.peak) m.peak = magnitude;
    if (magnitude <= threshold) continue;
    if (first == samples.size()) first = i;
    last = i;
  }
  if (first == samples.size()) return m;
  m.found = true;
  m.startMs = 1000.0 * first / sampleRate;
  m.lengthMs = 1000.0 * (last - first + 1) / sampleRate;
  // Rising crossings, placed between samples by linear interpolation.
  double firstCrossing = -1, lastCrossing = -1;
  int crossings = 0;
  for (size_t i = first + 1; i <= last; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      double at = (i - 1) + static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]);
      if (firstCrossing < 0) firstCrossing = at;
      lastCrossing = at;
      ++crossings;
    }
  }
  if (crossings >= 2) m.hz = (crossings - 1) * static_cast<double>(sampleRate) / (lastCrossing - firstCrossing);
  return m;
}
