// Switches the socket layer's loopback guard on before any test of this
// binary runs: a bind, connect or send outside 127.0.0.0/8 aborts the run.

#include "Network_SocketShim.h"

namespace {

const bool g_guardOn = [] {
    Network::Shim::SetLoopbackOnly(true);
    return true;
}();

}  // namespace
