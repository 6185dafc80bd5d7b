#include "vix/lev2/gfx/font/fontman.h"

namespace vix::lev2 {

CFontMan& CFontMan::GetRef() {
  static CFontMan sFontMan;
  return sFontMan;
}

} // namespace vix::lev2
