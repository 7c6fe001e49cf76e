#pragma once
// The client's one connection to the game server: the framed Kpl protocol
// plus the proxy, the synchronous request core every request goes through,
// the common result texts and the record heads of the frame's requests.
//
// Thread rule: requests are made on the main thread; the socket's worker
// delivers to the communication thread.
#include "kpl/KplClientSocket.h"

class CGameConnection : public CKplClientSocket {
public:
    CGameConnection() : CKplClientSocket(nullptr, 0, 0, 0) {}
    ~CGameConnection() override = default;
    CGameConnection(const CGameConnection&) = delete;
    CGameConnection& operator=(const CGameConnection&) = delete;

    // Ends the connection (the stay at the table is over).
    virtual void Disconnect() { Stop(); }
};
