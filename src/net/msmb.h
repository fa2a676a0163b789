#pragma once
// TmsMailBase: the base of the mail protocol clients. It adds the protocol's login and logout to
// the line client and the two operations that use them.

#include "net/agsocket.h"

namespace net {

class TmsMailBase : public TagSocket {
public:
    using NumNotifyEvent = std::function<void(TagSocket& sender, int num)>;

    // The protocol's greeting and authentication on a connection made by Connect.
    virtual void Login() = 0;
    virtual void Logout() = 0;

    // When not connected: Connect, then Login.
    void Open();
    // When connected: Logout, then Disconnect.
    void Close();
};

} // namespace net
