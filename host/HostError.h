#pragma once

#include <stdexcept>
#include <string>

// A failure that ends a command with exit status 1. The message is one line that names the
// file concerned and the reason, printed as it stands.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A wrong command line: exit status 2, with a hint to --help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
