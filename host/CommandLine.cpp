#include "host/CommandLine.h"

#include "core/DecimalText.h"
#include "host/HostError.h"

#include <cstdio>
#include <optional>

CommandLine::CommandLine(const std::vector<std::string>& args,
    const std::set<std::string>& valueOptions, const std::set<std::string>& flagOptions)
{
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyPositional || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (name == "help") {
            help_ = true;
            continue;
        }
        if (valueOptions.count(name)) {
            if (!hasValue) {
                if (i + 1 >= args.size())
                    throw UsageError("option --" + name + " needs a value");
                value = args[++i];
            }
            options_.emplace(name, value);
        } else if (flagOptions.count(name)) {
            if (hasValue)
                throw UsageError("option --" + name + " takes no value");
            options_.emplace(name, "");
        } else {
            throw UsageError("unknown option --" + name);
        }
    }
}

bool CommandLine::has(const std::string& option) const
{
    return options_.count(option) != 0;
}

std::string CommandLine::value(const std::string& option, const std::string& fallback) const
{
    const auto range = options_.equal_range(option);
    if (range.first == range.second)
        return fallback;
    auto last = range.second;
    --last;
    return last->second;
}

std::vector<std::string> CommandLine::values(const std::string& option) const
{
    std::vector<std::string> result;
    const auto range = options_.equal_range(option);
    for (auto it = range.first; it != range.second; ++it)
        result.push_back(it->second);
    return result;
}

namespace {

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

long CommandLine::integer(
    const std::string& option, long fallback, long minimum, long maximum) const
{
    if (!has(option))
        return fallback;
    const std::string text = value(option);
    const std::optional<double> number
        = readDecimal(text, true, static_cast<double>(minimum), static_cast<double>(maximum));
    if (!number)
        throw UsageError("option --" + option + " needs a whole number from "
            + std::to_string(minimum) + " to " + std::to_string(maximum) + ", not '" + text + "'");
    return static_cast<long>(*number);
}

double CommandLine::real(
    const std::string& option, double fallback, double minimum, double maximum) const
{
    if (!has(option))
        return fallback;
    const std::string text = value(option);
    const std::optional<double> number = readDecimal(text, false, minimum, maximum);
    if (!number)
        throw UsageError("option --" + option + " needs a number from " + numberText(minimum)
            + " to " + numberText(maximum) + ", not '" + text + "'");
    return *number;
}

void CommandLine::expectPositional(std::size_t minimum, std::size_t maximum) const
{
    if (positional_.size() < minimum)
        throw UsageError(minimum == 1 ? "missing input file" : "missing arguments");
    if (positional_.size() > maximum)
        throw UsageError("unexpected argument '" + positional_[maximum] + "'");
}
