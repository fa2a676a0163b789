#pragma once
// The root of the program's exception classes. Every failure the program raises carries its
// message, which reports and status lines show, and the place in the source where it was raised,
// which the debug log records beside the report.

#include <source_location>
#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
public:
    // `where` defaults to the place of the expression that constructs the error, also when a
    // derived class inherits this constructor.
    explicit Error(const std::string& message, const std::source_location& where = std::source_location::current())
        : std::runtime_error(message), where_(where)
    {
    }

    const std::source_location& Where() const noexcept { return where_; }

private:
    std::source_location where_;
};

// "file:line" of where an error was raised; "" for exceptions from outside the program.
std::string RaisedAt(const std::exception& e);

} // namespace platform
