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
