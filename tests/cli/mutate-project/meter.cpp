/*
 * Clamp caps a value at a limit; Scale takes an integer percentage of a value, truncating.
 */
#include "meter.h"

namespace {
inline void Note(int) {}
int Percent(const int* value, int percent) {
  return *value * percent / 100;
}
}  // namespace

int Clamp(int value, int limit) {
  Note(value);
  if (value > limit) return limit;
  return value;
}

int Scale(int value, int percent) {
  return Percent(&value, percent);
}
