#pragma once

// PARLIVENTO_ADDRESS_SANITIZER is 1 in a build with AddressSanitizer, whichever compiler made it: GCC says so
// with __SANITIZE_ADDRESS__, clang only through __has_feature(address_sanitizer).

#if defined(__SANITIZE_ADDRESS__)
#define PARLIVENTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARLIVENTO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef PARLIVENTO_ADDRESS_SANITIZER
#define PARLIVENTO_ADDRESS_SANITIZER 0
#endif
