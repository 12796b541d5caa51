#pragma once

// Whether this build runs under a sanitizer that takes the fatal signals for its own reports
// (AddressSanitizer, ThreadSanitizer, MemorySanitizer; GCC and clang spell the test differently).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SanitizerOwnsFatalSignals = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool SanitizerOwnsFatalSignals = true;
#else
inline constexpr bool SanitizerOwnsFatalSignals = false;
#endif
#else
inline constexpr bool SanitizerOwnsFatalSignals = false;
#endif

// Whether this build runs under AddressSanitizer, which can catch a use after free only in memory
// that goes back to malloc: pools then hand every block straight back.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizerChecksFreedMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizerChecksFreedMemory = true;
#else
inline constexpr bool SanitizerChecksFreedMemory = false;
#endif
#else
inline constexpr bool SanitizerChecksFreedMemory = false;
#endif
