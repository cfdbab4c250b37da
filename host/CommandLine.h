#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// A command's arguments: options ("--name VALUE", "--name=VALUE", flags "--name") and
// positional arguments. Each command declares which options it knows; anything else is a
// usage error (UsageError).
class CommandLine {
public:
    // valueOptions take a value; flagOptions do not. "--help" is always known.
    CommandLine(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
        const std::set<std::string>& flagOptions = {});

    bool helpRequested() const { return help_; }
    bool has(const std::string& option) const;
    // The last value given for option, or fallback.
    std::string value(const std::string& option, const std::string& fallback = "") const;
    // Every value given for a repeatable option, in order.
    std::vector<std::string> values(const std::string& option) const;
    // A whole number in [minimum, maximum], written as digits with an optional sign and
    // nothing else (read as readDecimal reads it); UsageError otherwise.
    long integer(const std::string& option, long fallback, long minimum, long maximum) const;
    // A finite decimal number in [minimum, maximum] ("0.5", "-20", "1e-1"), nothing before or
    // after it (readDecimal); UsageError otherwise.
    double real(const std::string& option, double fallback, double minimum, double maximum) const;
    const std::vector<std::string>& positional() const { return positional_; }
    // Throws UsageError unless there are between minimum and maximum positional arguments.
    void expectPositional(std::size_t minimum, std::size_t maximum) const;

private:
    std::multimap<std::string, std::string> options_;
    std::vector<std::string> order_;
    std::vector<std::string> positional_;
    bool help_ = false;
};
