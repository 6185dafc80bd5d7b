// The game world's classes as one set: the game events and the state-machine
// triggers.
#pragma once

#include "vix/rtti/Class.h"

#include <span>

namespace tolv {

// Keeps every game event and trigger class in the program and initialises
// the class objects still waiting, so that data files find them by name.
// Called once before a data file is read: by the game's start-up (its class
// list, ForceLinkGameClasses) and by the programs without that start-up (test
// harnesses, benchmarks, fuzz targets); later calls change nothing.
void LinkWorldClasses();

// The class objects of the game events, in the order of their index, and of
// the fourteen triggers.
std::span<const vix::rtti::Class* const> WorldEventClasses();
std::span<const vix::rtti::Class* const> WorldTriggerClasses();

} // namespace tolv
