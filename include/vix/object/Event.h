// The base of every event passed to listeners. Events are posted as clones.
#pragma once

#include "vix/object/Object.h"

namespace vix::event {

class Event : public rtti::RTTI<Event, Object, rtti::AbstractPolicy> {};

} // namespace vix::event
