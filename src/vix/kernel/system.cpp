#include "vix/kernel/system.h"

#include "vix/kernel/assert.h"

#include <chrono>
#include <cstring>

namespace vix {
namespace {

// The counter is this platform's steady clock; its readings all come from one
// clock, so no processor pinning is needed around them.
struct HighResClock {
  bool mbStarted = false;
  int64_t miFirstCount = 0;
  double mPrevious = 0.0;
};
HighResClock gHighResClock;

// Seconds since the first reading, never below the previous result; rate
// receives the counter's frequency.
double QueryHighResSeconds(double& rate) {
  using clock = std::chrono::steady_clock;
  rate = double(clock::period::den) / double(clock::period::num);
  const int64_t count = int64_t(clock::now().time_since_epoch().count());
  HighResClock& hr = gHighResClock;
  if (!hr.mbStarted)
    hr.miFirstCount = count;
  double seconds = double(count - hr.miFirstCount) / rate;
  if (!hr.mbStarted) {
    hr.mbStarted = true;
  } else if (seconds < hr.mPrevious) {
    seconds = hr.mPrevious;
  }
  hr.mPrevious = seconds;
  return seconds;
}

} // namespace

double GetHighResSeconds() {
  CSystem& system = CSystem::GetRef(); // built (reading the clock) before this reading
  double rate = 0.0;
  const double seconds = QueryHighResSeconds(rate);
  system.mClockRate = rate;
  system.mLastHighResSeconds = seconds;
  return seconds;
}

double GetHighResSecondsSinceStart() {
  static const double sFirst = GetHighResSeconds();
  return GetHighResSeconds() - sFirst;
}

// The constructor reads the clock directly: going through GetRef here would
// enter the accessor's static again while it is being initialised.
CSystem::CSystem() {
  double rate = 0.0;
  const double cycleseconds = QueryHighResSeconds(rate);
  mClockRate = rate;
  miStartClockCycle = int64_t(rate * cycleseconds);
  mStartSeconds = QueryHighResSeconds(rate);
  mLastHighResSeconds = mStartSeconds;
}

CSystem::~CSystem() = default;

CSystem& CSystem::GetRef() {
  static CSystem sSystem;
  return sSystem;
}

int64_t CSystem::GetClockCycle() {
  const double seconds = GetHighResSeconds();
  return int64_t(GetRef().mClockRate * seconds);
}

int64_t CSystem::ClockCyclesToMicroSeconds(int64_t cycles) {
  return int64_t(double(cycles) / GetRef().mClockRate * 1000000.0);
}

void CSystem::SetGlobalStringVariable(const std::string& name, const std::string& value) {
  GetRef().mStringVariables[name] = value;
}

void CSystem::SetGlobalIntVariable(const std::string& name, int value) {
  GetRef().mIntVariables[name] = value;
}

void CSystem::SetGlobalFloatVariable(const std::string& name, float value) {
  GetRef().mFloatVariables[name] = value;
}

std::string CSystem::GetGlobalStringVariable(const std::string& name) {
  const auto& vars = GetRef().mStringVariables;
  auto it = vars.find(name);
  return it == vars.end() ? std::string("NoVariable") : it->second;
}

int CSystem::GetGlobalIntVariable(const std::string& name) {
  const auto& vars = GetRef().mIntVariables;
  auto it = vars.find(name);
  return it == vars.end() ? 0 : it->second;
}

float CSystem::GetGlobalFloatVariable(const std::string& name) {
  const auto& vars = GetRef().mFloatVariables;
  auto it = vars.find(name);
  return it == vars.end() ? 0.0f : it->second;
}

char* CSystem::ExpandString(char* outbuf, size_t outbufsize, const char* in) {
  VIX_ASSERT(outbufsize > 0);
  // Characters the output takes before its terminator.
  const size_t outsize = outbufsize - 1;
  size_t out = 0;
  const char* p = in;
  while (*p != 0) {
    if (p[0] == '$' && p[1] == '(') {
      const char* name = p + 2;
      const char* close = std::strchr(name, ')');
      VIX_ASSERT_MSG(close != nullptr, in);
      char keybuf[512];
      const size_t keylen = size_t(close - name);
      VIX_ASSERT(keylen < sizeof(keybuf) - 1);
      std::memcpy(keybuf, name, keylen);
      keybuf[keylen] = 0;
      for (char c : GetGlobalStringVariable(keybuf)) {
        if (out < outsize)
          outbuf[out++] = c;
      }
      p = close + 1;
    } else {
      VIX_ASSERT(out < outsize);
      outbuf[out++] = *p++;
    }
  }
  outbuf[out] = 0;
  return outbuf;
}

} // namespace vix
