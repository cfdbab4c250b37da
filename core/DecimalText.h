#pragma once

// Numbers typed as text. A host's text entry for a parameter (effString2Parameter) and every
// number on tavi's command line (--set, --velocity, --block, ...) are read here, so that each
// place takes the same texts and refuses the same ones.
//
// A text is taken only when all of it is one finite decimal number: an optional sign, digits
// with at most one point, an optional exponent ("0.5", "-20", "1e-1"). Blanks, "inf", "nan",
// hexadecimal ("0x10"), anything after the number ("64abc") and numbers too large for a double
// ("1e999") are refused. Pure functions: any thread.

#include <optional>
#include <string>
#include <string_view>

struct TaviParameter;

// The number in text when it lies in [minimum, maximum]; with `whole`, only digits and a sign
// are allowed. Nothing otherwise.
std::optional<double> readDecimal(std::string_view text, bool whole, double minimum, double maximum);

// What the parameter's text entry takes, for messages: "a whole number from 1 to 127".
std::string textEntryRule(const TaviParameter& parameter);
