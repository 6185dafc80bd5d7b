/*
 * Both choosers return false at once and leave the caller's buffers untouched.
 */
#include "platform/shell/choosers.h"

namespace plat {

bool ChooseFileToOpen(const char*, char*, size_t, const char*) {
  return false;
}

bool ChooseFolder(const std::string&, std::string&) {
  return false;
}

} // namespace plat
