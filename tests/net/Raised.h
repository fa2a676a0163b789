#pragma once
// The message of the exception of type E that f raises, or "(nothing raised)".

#include <string>

namespace nettest {

template <class E, class F>
std::string Raised(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing raised)";
}

} // namespace nettest
