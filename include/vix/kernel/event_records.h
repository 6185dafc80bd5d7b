// The kernel's plain event records: events, handlers with a callback and a
// mask, channels, and a manager that names event types.
#pragma once

#include "vix/kernel/string_tags.h"

#include <cstdint>
#include <map>
#include <string>

namespace vix {

class CEvent {
public:
  // The first argument is not stored: every event starts with type -1.
  CEvent(int type, uint32_t value, Char4 tag);

  int GetType() const { return miType; }
  uint32_t GetValue() const { return muValue; }
  Char4 GetTag() const { return mTag; }
  uint32_t GetWord() const { return muWord; }

private:
  int miType;
  uint32_t muValue;
  Char4 mTag;
  uint32_t muWord;
};

class CEventHandler {
public:
  using Callback = void (*)(CEventHandler& handler, CEvent& event);

  bool IsEnabled() const { return mbEnabled; }
  void SetEnabled(bool enabled) { mbEnabled = enabled; }
  uint32_t GetMask() const { return muMask; }
  void SetMask(uint32_t mask) { muMask = mask; }
  Callback GetCallback() const { return mpCallback; }
  void SetCallback(Callback callback) { mpCallback = callback; }
  void* GetData() const { return mpData; }
  void SetData(void* data) { mpData = data; }

private:
  bool mbEnabled = false;
  uint32_t muMask = 0;
  Callback mpCallback = nullptr;
  void* mpData = nullptr;
};

class CEventChannel {
public:
  explicit CEventChannel(uint32_t id) : muChannelId(id) {}

  uint32_t GetChannelId() const { return muChannelId; }

private:
  uint32_t muChannelId;
};

class CEventManager {
public:
  // A type is registered once; registering it again stops the program.
  void RegisterEventType(int type, const std::string& name);
  // The name of a registered type; an unregistered type stops the program.
  std::string GetEventTypeName(int type) const;

private:
  std::map<int, std::string> m_MapOfEventTypes;
};

} // namespace vix
