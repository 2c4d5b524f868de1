// No sockets: the harness and the frame hashes under Node.js play single
// only; the socket layer reports that it cannot be used.
#include "platform/sockets.h"

bool socketStartup() { return false; }
int32_t socketResolve(const char*, NetAddress*, int32_t) { return 0; }
bool socketRoutes(const NetAddress&) { return false; }
int32_t socketOpenUdp(const NetAddress&, uint16_t, SocketFailure* failure) {
    if (failure != nullptr) *failure = SOCKET_OTHER_FAILURE;
    return SOCKET_NONE;
}
int32_t socketSendTo(int32_t, const uint8_t*, int32_t, const NetAddress&, uint16_t) { return -1; }
int32_t socketReceiveFrom(int32_t, uint8_t*, int32_t, NetAddress*, uint16_t*) { return -1; }
bool socketWait(int32_t, int32_t) { return false; }
void socketClose(int32_t) {}
void socketCleanup() {}
bool socketMapPort(uint16_t, uint32_t) { return false; }
void socketUnmapPort() {}
