// The game world's classes as one set: the game events and the state-machine
// triggers.
#pragma once

#include "vix/rtti/Class.h"

#include <span>

namespace tolv {

// Keeps every game event and trigger class in the program and initialises
// the class objects still waiting, so that data files find them by name.
// For programs without the game's start-up (test harnesses, benchmarks, fuzz
// targets), called once before they read a data file; later calls change
// nothing. The game itself has its classes through its whole-archive link
// and its start-up's class list (ForceLinkGameClasses).
void LinkWorldClasses();

// The class objects of the game events, in the order of their index, and of
// the fourteen triggers.
std::span<const vix::rtti::Class* const> WorldEventClasses();
std::span<const vix::rtti::Class* const> WorldTriggerClasses();

} // namespace tolv
