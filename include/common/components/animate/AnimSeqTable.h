// Events placed on moments of an animation. Each entry pairs a time in
// animation frames with an event; while the animation plays, every entry
// whose time the playing frame crosses is sent to the entity. One table is
// shared by every entity whose animation data names it; it owns its events.
#pragma once

#include "vix/kernel/vixlut.h"
#include "vix/object/Event.h"
#include "vix/object/EventListener.h"
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

namespace tolv::ent {

class AnimSeqTable : public vix::rtti::RTTI<AnimSeqTable, vix::Object> {
public:
  // Several entries may share a time; equal times keep their insertion
  // (file) order.
  using EventTable = vix::vixlut<float, vix::event::Event*>;

  static void Describe();
  AnimSeqTable() : mEventTable(vix::EKEYPOLICY_MULTILUT) {}
  ~AnimSeqTable() override;
  AnimSeqTable(const AnimSeqTable&) = delete;
  AnimSeqTable& operator=(const AnimSeqTable&) = delete;

  // Sends the events crossed when moving from `from` to `to`: forwards the
  // entries with from < key <= to in ascending order, backwards those with
  // to <= key < from in descending order. The departure time is left out and
  // the arrival included, so that consecutive spans deliver each entry once.
  void FireEvents(float from, float to, vix::event::EventListener* listener) const;

  EventTable& GetEventTable() { return mEventTable; }
  const EventTable& GetEventTable() const { return mEventTable; }

private:
  EventTable mEventTable;
};

} // namespace tolv::ent
