#include "core/DecimalText.h"

#include "core/ParameterTable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Whether text is entirely a decimal number as the header describes it.
bool isDecimalNumber(std::string_view text, bool whole)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (whole)
        return mantissa > 0 && i == text.size();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

std::optional<double> readDecimal(std::string_view text, bool whole, double minimum, double maximum)
{
    if (!isDecimalNumber(text, whole))
        return std::nullopt;
    // strtod needs a terminated string; the grammar above has already bounded what it reads.
    const std::string copy(text);
    errno = 0;
    const double number = std::strtod(copy.c_str(), nullptr);
    // ERANGE also marks an underflow to zero: a text that small was not meant as 0 either.
    if (errno == ERANGE || !std::isfinite(number) || !(number >= minimum && number <= maximum))
        return std::nullopt;
    return number;
}

std::string textEntryRule(const TaviParameter& parameter)
{
    return std::string(parameter.kind == ParamKind::Integer ? "a whole number" : "a number")
        + " from " + numberText(parameter.minimum) + " to " + numberText(parameter.maximum);
}
