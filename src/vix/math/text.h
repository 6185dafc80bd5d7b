// Printing and scanning of numbers in the "C" locale for the maths text forms.
#pragma once

#include <cstddef>

namespace vix::mathtext {

// snprintf in the "C" locale.
int Format(char* text, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
// sscanf in the "C" locale; returns the number of conversions made (0 when
// the text is null or empty).
int Scan(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

} // namespace vix::mathtext
