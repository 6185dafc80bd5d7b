// Reading an object file by name: the XML form (".qsx") or the binary form
// (".qsb").
#pragma once

namespace vix {

class Object;

// A name ending in ".qsx" is read in the XML form and one ending in ".qsb" in
// the binary form; any other name is tried with ".qsx" appended, then, when
// no such file exists, with ".qsb". The file's top-level object is created by
// its class name and read. Null when no file is found, when the file does not
// open, or when it does not read as a whole (what was read is discarded).
Object* LoadObject(const char* name);

} // namespace vix
