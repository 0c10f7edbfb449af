// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// TARVELIN_THREAD_CHECKER is set in a build with ThreadSanitizer (the tsan preset), whichever
// compiler says so in its own way.
#if defined(__SANITIZE_THREAD__)
#define TARVELIN_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVELIN_THREAD_CHECKER 1
#endif
#endif
