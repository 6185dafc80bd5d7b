/*
 * Reports on the debug output that a dummy device was created.
 */
#include "vix/lev2/input/input_device.h"

#include "vix/kernel/debug.h"

namespace vix::lev2 {

CInputDeviceDummy::CInputDeviceDummy() { vixprintf("created Dummy Input Device\n"); }

} // namespace vix::lev2
