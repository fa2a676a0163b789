#include "net/msmb.h"

namespace net {

void TmsMailBase::Open()
{
    if (!Connected()) {
        Connect();
        Login();
    }
}

void TmsMailBase::Close()
{
    if (Connected()) {
        Logout();
        Disconnect();
    }
}

} // namespace net
