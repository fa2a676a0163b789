#pragma once
// The root of the program's exception classes. Every failure the program raises carries its
// message, which reports and status lines show, and the place in the source where it was raised,
// which the debug log records beside the report.

#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
public:
    // The file and line default to the place of the expression that constructs the error, also
    // when a derived class inherits this constructor. (The compiler's own built-ins: every
    // compiler the project builds with has them, not all have std::source_location.)
    explicit Error(const std::string& message, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE())
        : std::runtime_error(message), file_(file), line_(line)
    {
    }

    const char* File() const noexcept { return file_; }
    unsigned Line() const noexcept { return line_; }

private:
    const char* file_;
    unsigned line_;
};

// "file:line" of where an error was raised; "" for exceptions from outside the program.
std::string RaisedAt(const std::exception& e);

} // namespace platform
