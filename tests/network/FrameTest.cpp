// Stream reassembly and datagram checks on bytes alone, without sockets.

#include "NetworkTestSupport.h"

namespace {

using Network::FrameBlock;
using Network::Kiv_Receive_Buffer;
using Status = Network::Kiv_Receive_Buffer::Status;
using NetTest::Frame;
using NetTest::RawFrame;

constexpr std::uint32_t kCap = 1u << 20;

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Blocks {
    std::vector<FrameBlock> list;
    ~Blocks() { Network::FreeBlocks(list); }
};

TEST(NetworkFrame, BuildFrameWritesTypeTotalAndPayload) {
    const auto payload = NetTest::Patterned(100, 1);
    std::uint8_t* block = Network::BuildFrame(-7, payload.data(), 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Network::FrameType(block), -7);
    EXPECT_EQ(Network::FrameTotal(block), 108u);
    EXPECT_EQ(std::memcmp(block + 8, payload.data(), 100), 0);
    Network::FreeBlock(block);
}

TEST(NetworkFrame, StreamCutsFramesWhereverTheBytesBreak) {
    const auto a = Frame(1, 0);
    const auto b = Frame(2, 100, 0x11);
    const auto c = Frame(3, 5000, 0x22);
    const auto stream = Concat({a, b, c});

    // Every split of the stream into three reads gives the same three frames.
    const std::size_t splits[][2] = {{0, 0}, {3, 9}, {8, 8}, {8, 116}, {7, 115}, {116, 117}, {1, stream.size() - 1}};
    for (const auto& split : splits) {
        Kiv_Receive_Buffer buffer;
        Blocks out;
        std::size_t cuts[] = {0, split[0], split[1], stream.size()};
        std::vector<std::size_t> countsAfterRead;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(buffer.Append(stream.data() + cuts[i], cuts[i + 1] - cuts[i], kCap, out.list), Status::Open);
            countsAfterRead.push_back(out.list.size());
        }
        ASSERT_EQ(out.list.size(), 3u) << split[0] << "/" << split[1];
        const std::vector<std::uint8_t>* expected[] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(out.list[i].length, expected[i]->size());
            EXPECT_EQ(std::memcmp(out.list[i].block, expected[i]->data(), out.list[i].length), 0);
        }
        EXPECT_EQ(buffer.GetBufferedBytes(), 0u);
    }

    // One frame over three reads: nothing until the third.
    Kiv_Receive_Buffer buffer;
    Blocks out;
    EXPECT_EQ(buffer.Append(c.data(), 5, kCap, out.list), Status::Open);
    EXPECT_EQ(buffer.Append(c.data() + 5, 2000, kCap, out.list), Status::Open);
    EXPECT_TRUE(out.list.empty());
    EXPECT_EQ(buffer.Append(c.data() + 2005, c.size() - 2005, kCap, out.list), Status::Open);
    ASSERT_EQ(out.list.size(), 1u);
    EXPECT_EQ(out.list[0].length, c.size());
}

// The I/O thread asks for no more frames than its event queue has room for:
// the rest wait in the buffer, whole, and come out first on the next call.
TEST(NetworkFrame, FramesPastTheAskedNumberWaitInTheBuffer) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 5; ++i) {
        const auto frame = Frame(i, 10 + i);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const auto bad = RawFrame(9, 3, 0);  // no frame is 3 bytes long
    stream.insert(stream.end(), bad.begin(), bad.end());
    ASSERT_EQ(write(pair[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));

    Kiv_Receive_Buffer buffer;
    Blocks got;
    std::size_t received = 0;
    EXPECT_EQ(buffer.ReceiveFrom(pair[0], kCap, got.list, SIZE_MAX, 2, &received), Status::Open);
    EXPECT_EQ(received, stream.size());
    EXPECT_EQ(got.list.size(), 2u);
    EXPECT_TRUE(buffer.HasFrameReady());
    EXPECT_EQ(buffer.ReceiveFrom(pair[0], kCap, got.list, SIZE_MAX, 3, &received), Status::Open);
    EXPECT_EQ(received, 0u);  // nothing read: the held frames filled the call
    ASSERT_EQ(got.list.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Network::FrameType(got.list[i].block), i);
    EXPECT_TRUE(buffer.HasFrameReady());  // the false header is reported next
    EXPECT_EQ(buffer.ReceiveFrom(pair[0], kCap, got.list, SIZE_MAX, 3, &received), Status::Malformed);
    EXPECT_FALSE(buffer.HasFrameReady());
    close(pair[0]);
    close(pair[1]);
}

TEST(NetworkFrame, HostileStreamHeadersAreRefusedAtOnce) {
    struct Case {
        const char* what;
        std::uint32_t total;
    } cases[] = {{"zero", 0}, {"below the header", 7}, {"one over the cap", kCap + 1}, {"huge", 0x7fffffffu},
                 {"all ones", 0xffffffffu}};
    for (const Case& c : cases) {
        Kiv_Receive_Buffer buffer;
        Blocks out;
        // A good frame first: it is delivered, the bad header after it is not.
        const auto bytes = Concat({Frame(1, 4), RawFrame(9, c.total, 16)});
        EXPECT_EQ(buffer.Append(bytes.data(), bytes.size(), kCap, out.list), Status::Malformed) << c.what;
        EXPECT_EQ(out.list.size(), 1u) << c.what;
        EXPECT_TRUE(buffer.IsBroken());
        EXPECT_EQ(buffer.GetBufferedBytes(), 0u);
        // Nothing more is taken from a broken stream.
        const auto more = Frame(1, 4);
        EXPECT_EQ(buffer.Append(more.data(), more.size(), kCap, out.list), Status::Malformed);
        EXPECT_EQ(out.list.size(), 1u);
    }
    // A frame exactly at the cap is fine.
    Kiv_Receive_Buffer buffer;
    Blocks out;
    const auto big = Frame(5, kCap - 8);
    EXPECT_EQ(buffer.Append(big.data(), big.size(), kCap, out.list), Status::Open);
    EXPECT_EQ(out.list.size(), 1u);
}

TEST(NetworkFrame, DatagramsAreCheckedAgainstTheBytesReceived) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t frame;
    } cases[] = {
        {"empty datagram", {}, 0},
        {"shorter than a header", {1, 0, 0, 0, 8, 0}, 0},
        {"header only", Frame(1, 0), 8},
        {"total below 8", RawFrame(1, 7, 4), 0},
        {"longer than received", RawFrame(1, 200, 50), 0},
        {"exact", Frame(1, 50), 58},
        {"trailing bytes ignored", RawFrame(1, 20, 40), 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Network::DatagramFrameLength(c.bytes.data(), c.bytes.size()), c.frame) << c.what;
}

}  // namespace
