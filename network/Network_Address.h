#pragma once
// Network::Kiv_Address: an IPv4 endpoint exactly as the system lays it out
// (family, port and address in network order, eight zero bytes), followed by
// its text: the name it was made from, or its dotted form after UpdateText.

#include "Core_String.h"

#include <netinet/in.h>

#include <cstdint>
#include <vector>

namespace Network {

class Kiv_Address {
public:
    // Any address, port 0, empty text.
    Kiv_Address();
    // Through ResolveAddress.
    Kiv_Address(const char* name, int port);
    explicit Kiv_Address(const sockaddr_in& address);

    // Equal when port and address are equal; family and text are not compared.
    bool operator==(const Kiv_Address& other) const;
    bool operator!=(const Kiv_Address& other) const { return !(*this == other); }

    // text = the dotted form of the address.
    void UpdateText();

    std::uint16_t GetPort() const;                        // host order
    void SetPort(int port);                               // 1..65535, anything else gives 0
    std::uint32_t GetAddress() const;                     // network order
    void SetAddress(std::uint32_t networkOrder);
    bool IsAny() const { return GetAddress() == 0; }

    const sockaddr_in& GetSocketAddress() const { return address; }
    sockaddr_in& GetSocketAddress() { return address; }
    const Core::String& GetText() const { return text; }
    void SetText(const Core::String& value) { text = value; }

    sockaddr_in address;
    Core::String text;
};

static_assert(sizeof(sockaddr_in) == 16, "the address record is the system's 16-byte IPv4 address");

// Fills the address from a name and a port. The port is kept for 1..65535 and
// is 0 otherwise. Without a name (null or empty) the address is any and the
// text stays as it was. A dotted name gives its address (255.255.255.255
// included); any other name is looked up and its first IPv4 address is used;
// a name that resolves to nothing gives address 0. The text becomes the name.
// Returns false when a name was given and did not resolve.
bool ResolveAddress(Kiv_Address& out, const char* name, int port);

// Parses a dotted IPv4 text into a network-order address; false when it is not
// one.
bool ParseDottedAddress(const char* text, std::uint32_t* networkOrder);

// The announcement destination for a host address and a scope, both in
// network order: scope 1 a.b.c.255, 2 a.b.255.255, 3 a.255.255.255, any other
// value 255.255.255.255. A pure function: it sends nothing.
std::uint32_t ScopeDestination(std::uint32_t hostAddress, int scope);

// One IPv4 address of a network interface of this machine.
struct InterfaceAddress {
    std::uint32_t address = 0;  // network order
    bool up = false;
    bool loopback = false;
};

// Every IPv4 interface address of this machine, in the system's order.
std::vector<InterfaceAddress> ListInterfaceAddresses();

// The address a host announces as its own (network order): the one its name
// resolved to (0 when it resolved to nothing), unless that is 0 or a loopback
// address; then the first interface that is up, not a loopback interface,
// with a non-loopback address. Without such an interface, the resolved one.
std::uint32_t ChooseHostAddress(std::uint32_t resolved, const std::vector<InterfaceAddress>& interfaces);

}  // namespace Network
