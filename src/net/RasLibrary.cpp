#include "net/RasLibrary.h"

namespace net {

namespace {
RasLibraryFactory& Factory()
{
    static RasLibraryFactory factory;
    return factory;
}
} // namespace

RasLibraryFactory SetRasLibraryFactory(RasLibraryFactory factory)
{
    std::swap(Factory(), factory);
    return factory;
}

std::unique_ptr<RasLibrary> LoadRasLibrary()
{
    // No dial-up service on this system unless one is installed.
    return Factory() ? Factory()() : nullptr;
}

std::string DefaultRasStatusText(int id)
{
    switch (id) {
    case 120: return "Opening port...";
    case 122: return "Connecting device...";
    case 124: return "Verifying user name and password...";
    case 128: return "Logging on to network...";
    case 129: return "Connected";
    case 131: return "Authenticated";
    default: return "";
    }
}

} // namespace net
