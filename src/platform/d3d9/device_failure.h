// Why the drawing device could not be made, for the caller that stops on it.
#pragma once

namespace plat::gfx {

// The reason the last Driver::CreateDevice failed (no window to draw in, the
// driver's refusal as SDL gives it); empty after one that succeeded.
const char* DeviceFailureReason();
// Keeps the reason a device could not be made.
void SetDeviceFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace plat::gfx
