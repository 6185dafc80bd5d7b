// Printing and scanning of numbers in the "C" locale for the maths text forms.
#pragma once

#include "vix/kernel/fixed_string.h"

#include <locale.h>

namespace vix::mathtext {

// The "C" locale, made once: numbers in text forms never follow the process's
// locale.
locale_t CLocale();

// Formats in the "C" locale and sets the text to the result.
void Format(FixedString<1024>& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// sscanf in the "C" locale; returns the number of conversions made (0 when
// the text is null or empty).
int Scan(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

} // namespace vix::mathtext
