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
