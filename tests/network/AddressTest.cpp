/*
 * Checks how Kiv_Address keeps ports, resolves names and compares, and checks three Network
 * helpers: ScopeDestination, ChooseHostAddress and the loopback guard. The scope and host-address
 * tests work only on values, so nothing is sent and the machine's own interfaces play no part.
 * Only the guard test uses a real socket: it installs a counting handler, binds a UDP socket to
 * refused and accepted addresses, then restores the previous handler. The only state shared across
 * tests is the refusal counter.
 */
#include "NetworkTestSupport.h"

#include "Network_Address.h"

namespace {

using Network::Kiv_Address;

// If the text fails to parse, the test is marked failed but the helper still returns, so the
// caller compares whatever value holds.
std::uint32_t Dotted(const char* text) {
    std::uint32_t value = 0;
    EXPECT_TRUE(Network::ParseDottedAddress(text, &value)) << text;
    return value;
}

// Every port from 0 to 65535 is kept as given, including those above 32767 that a signed 16-bit
// field would turn negative. Values outside that range (-1, 65536, 70000) become 0.
TEST(NetworkAddress, PortsKeepTheirWholeRange) {
    struct Case {
        int port;
        std::uint16_t kept;
    } cases[] = {{3000, 3000}, {32767, 32767}, {32768, 32768}, {40000, 40000}, {60999, 60999},
                 {65535, 65535}, {0, 0}, {-1, 0}, {65536, 0}, {70000, 0}};
    for (const Case& c : cases) {
        const Kiv_Address address("127.0.0.1", c.port);
        EXPECT_EQ(address.GetPort(), c.kept) << c.port;
        // A null name gives the any-address with the same port handling.
        const Kiv_Address any(nullptr, c.port);
        EXPECT_EQ(any.GetPort(), c.kept) << c.port;
        EXPECT_TRUE(any.IsAny());
    }
}

TEST(NetworkAddress, NamesResolveAndKeepTheirText) {
    const Kiv_Address dotted("127.0.0.1", 3000);
    // The stored address is in network byte order, so it is compared with htonl of the loopback
    // constant.
    EXPECT_EQ(dotted.GetAddress(), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(dotted.GetText(), std::string("127.0.0.1"));

    // The all-ones address is an address, not a failure.
    Kiv_Address allOnes;
    EXPECT_TRUE(Network::ResolveAddress(allOnes, "255.255.255.255", 3000));
    // All ones reads the same in either byte order, so no htonl is needed here.
    EXPECT_EQ(allOnes.GetAddress(), 0xffffffffu);

    const Kiv_Address local("localhost", 40000);
    // Only the top octet is checked, since localhost may resolve to any 127.x address; ntohl puts
    // that octet in the top 8 bits.
    EXPECT_EQ(ntohl(local.GetAddress()) >> 24, 127u);
    EXPECT_EQ(local.GetPort(), 40000);
    // Resolving does not replace the text: it stays the name that was given.
    EXPECT_EQ(local.GetText(), std::string("localhost"));

    Kiv_Address named("localhost", 1);
    // UpdateText replaces the name with the dotted form of the resolved address.
    named.UpdateText();
    EXPECT_EQ(named.GetText().substr(0, 4), std::string("127."));
}

TEST(NetworkAddress, EqualityComparesPortAndAddressOnly) {
    Kiv_Address a("127.0.0.1", 5000);
    Kiv_Address b("127.0.0.1", 5000);
    // Only the text changes, and equality ignores it.
    b.SetText("another text");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Kiv_Address("127.0.0.1", 5001));
    EXPECT_FALSE(a == Kiv_Address("127.0.0.2", 5000));
    static_assert(offsetof(Kiv_Address, address) == 0, "the system address comes first");
}

// The scope rule is only ever computed here: nothing is sent to these.
TEST(NetworkAddress, ScopeGivesTheAnnouncementDestination) {
    struct Case {
        const char* host;
        int scope;
        const char* destination;
    } cases[] = {
        {"192.168.1.20", 1, "192.168.1.255"}, {"192.168.1.20", 2, "192.168.255.255"},
        {"192.168.1.20", 3, "192.255.255.255"}, {"192.168.1.20", 0, "255.255.255.255"},
        {"192.168.1.20", 4, "255.255.255.255"}, {"192.168.1.20", -1, "255.255.255.255"},
        {"10.1.2.3", 1, "10.1.2.255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Network::ScopeDestination(Dotted(c.host), c.scope), Dotted(c.destination))
            << c.host << " scope " << c.scope;
}

// Only computed: the test machine's own interfaces play no part.
TEST(NetworkAddress, ALoopbackHostNameAnnouncesTheFirstRealInterface) {
    using Network::InterfaceAddress;
    // These entries differ only in their two flags: lo has both set, down has neither, and the
    // rest have only the first.
    const InterfaceAddress lo{Dotted("127.0.0.1"), true, true};
    const InterfaceAddress down{Dotted("10.0.0.5"), false, false};
    const InterfaceAddress lan{Dotted("192.168.1.20"), true, false};
    const InterfaceAddress second{Dotted("172.16.0.9"), true, false};
    const InterfaceAddress oddLoopback{Dotted("127.0.1.1"), true, false};
    struct Case {
        const char* resolved;
        std::vector<InterfaceAddress> interfaces;
        const char* announced;
    } cases[] = {
        {"127.0.1.1", {lo, down, lan, second}, "192.168.1.20"},
        {"127.0.0.1", {lo, oddLoopback, second, lan}, "172.16.0.9"},
        {"0.0.0.0", {lo, lan}, "192.168.1.20"},        // the name resolved to nothing
        {"192.168.7.7", {lo, lan}, "192.168.7.7"},      // a real address stays
        {"127.0.1.1", {lo, down}, "127.0.1.1"},         // nothing better to offer
        {"127.0.1.1", {}, "127.0.1.1"},
        {"0.0.0.0", {lo}, "0.0.0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Network::ChooseHostAddress(Dotted(c.resolved), c.interfaces), Dotted(c.announced)) << c.resolved;
}

// Atomic so the count is well defined whatever thread the handler runs on.
std::atomic<int> g_refusals{0};
void CountRefusal(const char*, const sockaddr_in&) { ++g_refusals; }

TEST(NetworkAddress, GuardKeepsEverySocketOnLoopback) {
    // Without the guard the refused binds below would reach the system and the counts would not
    // hold.
    ASSERT_TRUE(Network::Shim::IsLoopbackOnly());
    struct Case {
        const char* address;
        bool loopback;
    } cases[] = {{"127.0.0.1", true}, {"127.255.255.254", true}, {"127.1.2.3", true}, {"0.0.0.0", false},
                 {"255.255.255.255", false}, {"192.168.1.255", false}, {"128.0.0.1", false}, {"10.0.0.1", false}};
    for (const Case& c : cases) {
        // Starting from the support's loopback address means only s_addr differs between cases.
        sockaddr_in address = NetTest::LoopbackSocketAddress(0);
        address.sin_addr.s_addr = Dotted(c.address);
        EXPECT_EQ(Network::Shim::IsLoopbackAddress(address), c.loopback) << c.address;
    }

    // Binding sends nothing, so the refusal can be seen through a real call:
    // the any-address and a broadcast address never reach the system.
    const auto previous = Network::Shim::SetGuardViolationHandler(&CountRefusal);
    g_refusals = 0;
    const int handle = Network::Shim::Open(SOCK_DGRAM);
    ASSERT_GE(handle, 0);
    sockaddr_in any = NetTest::LoopbackSocketAddress(0);
    any.sin_addr.s_addr = 0;
    EXPECT_FALSE(Network::Shim::Bind(handle, any));
    // A refused bind fails with errno set to EACCES.
    EXPECT_EQ(errno, EACCES);
    sockaddr_in broadcast = any;
    broadcast.sin_addr.s_addr = 0xffffffffu;
    EXPECT_FALSE(Network::Shim::Bind(handle, broadcast));
    EXPECT_EQ(g_refusals.load(), 2);
    // A loopback bind reaches the system and leaves the count at 2.
    EXPECT_TRUE(Network::Shim::Bind(handle, NetTest::LoopbackSocketAddress(0)));
    EXPECT_EQ(g_refusals.load(), 2);
    Network::Shim::Close(handle);
    Network::Shim::SetGuardViolationHandler(previous);
}

}  // namespace
