// Numbers as text in the files of game code: the text-file form written and read by the
// file_ functions, and the INI form.
#pragma once

#include <functional>
#include <string>

// " 3", " 2.500000", " -0.062500": a space, the sign, the integer part and, when not zero,
// six digits of the fraction (rounded down).
std::string TextFileReal(double x);

// Reads a number from a text file as the file_ functions do. `peek` gives the next byte
// (-1 at the end of the file), `next` consumes it. Spaces and tabs before the first
// digit are skipped, each "-" there flips the sign, "." or "," starts the fraction; the
// first other character ends the number and is consumed. A line end is never consumed.
double ReadTextFileReal(const std::function<int()>& peek, const std::function<void()>& next);

// The INI form: mantissa with "." or ",", an optional exponent after "E"; any other
// character (a space or "+" too) ends the number. Empty or other text gives 0.
double IniTextToReal(const std::string& text);
// A real as INI text: up to 15 significant digits, an exponent ("1E-5", "1E20") for very
// large and small magnitudes; IniTextToReal reads it back.
std::string IniRealText(double x);
