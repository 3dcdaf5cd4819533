#pragma once

namespace windows {

// The shapes of SYSTEM16.DLL's icons: 32 rows of 32 letters, and the page of
// 16 rows of 16.
extern const char* const exclamation_art[32];
extern const char* const question_art[32];
extern const char* const stop_art[32];
extern const char* const information_art[32];
extern const char* const page_art[16];

} // namespace windows
