// The report of a level-data fault that a component finds at run time (a
// required companion component missing, say): one "ERROR: " line with the
// fault's text and the entity's name. It never stops the program; the
// caller goes no further with what it was doing.
#pragma once

namespace vix::ent {
class Entity;
}

namespace tolv::ent {

// Prints "ERROR: <text> (entity <name>)".
void ReportDataFault(const char* text, const vix::ent::Entity* entity);

} // namespace tolv::ent
