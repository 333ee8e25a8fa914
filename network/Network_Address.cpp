/*
 * Builds and resolves IPv4 endpoints on the POSIX socket API, and picks the addresses a host
 * announces itself with. Kiv_Address keeps the system's sockaddr_in plus a text. ResolveAddress
 * resets the record and sets the port, then tries a dotted parse before a name lookup.
 * ScopeDestination turns a host address into a broadcast destination, and ListInterfaceAddresses
 * feeds ChooseHostAddress when the resolved address is 0 or loopback. Addresses pass between these
 * functions in network order.
 */
#include "Network_Address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace Network {

Kiv_Address::Kiv_Address() {
    // Zeroing clears the sin_zero padding as well, and leaves sin_addr at 0, the any address.
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
}

// Runs the default constructor first. A failed lookup is not reported here: the result is address
// 0 with the name as its text.
Kiv_Address::Kiv_Address(const char* name, int port) : Kiv_Address() { ResolveAddress(*this, name, port); }

Kiv_Address::Kiv_Address(const sockaddr_in& from) : Kiv_Address() {
    address.sin_port = from.sin_port;
    address.sin_addr = from.sin_addr;
    UpdateText();
}

bool Kiv_Address::operator==(const Kiv_Address& other) const {
    return address.sin_port == other.address.sin_port && address.sin_addr.s_addr == other.address.sin_addr.s_addr;
}

void Kiv_Address::UpdateText() {
    // INET_ADDRSTRLEN holds the longest dotted form, 15 characters plus the terminator.
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
    text = dotted;
}

std::uint16_t Kiv_Address::GetPort() const { return ntohs(address.sin_port); }

void Kiv_Address::SetPort(int port) {
    // Example: 8080 is stored as htons(8080); 0, -1 or 70000 store port 0.
    address.sin_port = (port >= 1 && port <= 65535) ? htons(static_cast<std::uint16_t>(port)) : 0;
}

std::uint32_t Kiv_Address::GetAddress() const { return address.sin_addr.s_addr; }
void Kiv_Address::SetAddress(std::uint32_t networkOrder) { address.sin_addr.s_addr = networkOrder; }

bool ParseDottedAddress(const char* text, std::uint32_t* networkOrder) {
    if (!text) return false;
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1) return false;
    *networkOrder = parsed.s_addr;
    return true;
}

bool ResolveAddress(Kiv_Address& out, const char* name, int port) {
    std::memset(&out.address, 0, sizeof out.address);
    out.address.sin_family = AF_INET;
    out.SetPort(port);
    // The memset above has already made the address any; returning here skips the text assignment.
    if (!name || !*name) return true;

    out.text = name;
    std::uint32_t parsed = 0;
    // Dotted text is tried before the lookup, so such a name never goes to the resolver.
    if (ParseDottedAddress(name, &parsed)) {
        out.SetAddress(parsed);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The text is already the name, so a failed lookup leaves address 0 carrying that name.
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        // Only an IPv4 entry long enough for a sockaddr_in is read, and the first such entry wins.
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
        out.SetAddress(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        ok = true;
        break;
    }
    // Reached on every path after a successful getaddrinfo, so the list is always released.
    freeaddrinfo(found);
    return ok;
}

std::uint32_t ScopeDestination(std::uint32_t hostAddress, int scope) {
    const std::uint32_t host = ntohl(hostAddress);
    std::uint32_t result;
    switch (scope) {
        case 1: result = host | 0x000000ffu; break;
        case 2: result = host | 0x0000ffffu; break;
        case 3: result = host | 0x00ffffffu; break;
        default: result = 0xffffffffu; break;
    }
    return htonl(result);
}

std::vector<InterfaceAddress> ListInterfaceAddresses() {
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    // A failed call gives an empty list.
    if (getifaddrs(&list) != 0) return result;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Entries without an address, or with a family other than IPv4, are skipped.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress address;
        address.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        address.up = (entry->ifa_flags & IFF_UP) != 0;
        address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        result.push_back(address);
    }
    freeifaddrs(list);
    return result;
}

std::uint32_t ChooseHostAddress(std::uint32_t resolved, const std::vector<InterfaceAddress>& interfaces) {
    const auto isLoopback = [](std::uint32_t address) { return (ntohl(address) >> 24) == 127; };
    if (resolved != 0 && !isLoopback(resolved)) return resolved;
    for (const InterfaceAddress& candidate : interfaces)
        if (candidate.up && !candidate.loopback && candidate.address != 0 && !isLoopback(candidate.address))
            return candidate.address;
    // This may still be 0 or a loopback address.
    return resolved;
}

}  // namespace Network
