// The empty reflection base of vix::Object.
#pragma once

namespace vix::reflect {

class Serializable {};

} // namespace vix::reflect
