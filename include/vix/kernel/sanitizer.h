// VIX_ADDRESS_SANITIZER is 1 in a build with the address sanitizer, whichever
// compiler made it: one compiler says so with __SANITIZE_ADDRESS__, the other
// only through __has_feature(address_sanitizer).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIX_ADDRESS_SANITIZER 1
#endif
#endif
