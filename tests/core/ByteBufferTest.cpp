// Core::ByteBuffer: bytes kept across resizes, copies and moves; the size
// classes of large blocks; the store that recycles them, its bounds, and its
// use from many threads at once (this test also runs under ThreadSanitizer).

#include "Core_ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BYTEBUFFER_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BYTEBUFFER_TEST_ASAN 1
#endif
#endif
#if defined(BYTEBUFFER_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using Core::ByteBuffer;

void FillPattern(ByteBuffer& buffer, std::uint8_t seed) {
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(seed + i * 7);
}

bool HasPattern(const ByteBuffer& buffer, std::size_t count, std::uint8_t seed) {
    for (std::size_t i = 0; i < count; ++i)
        if (buffer[i] != static_cast<std::uint8_t>(seed + i * 7)) return false;
    return true;
}

TEST(ByteBuffer, KeepsItsBytesThroughResizesCopiesAndMoves) {
    Core::ReleaseRecycledBlocks();
    // Sizes below and above the recycled blocks' least size, growing past
    // the capacity (a new block) and within it.
    for (const std::size_t size : {std::size_t{100}, Core::kRecycledMinBytes + 3, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        ByteBuffer buffer(size);
        ASSERT_EQ(buffer.size(), size);
        ASSERT_GE(buffer.capacity(), size);
        FillPattern(buffer, 11);
        buffer.resize(size * 3);  // past the capacity: moved to a larger block
        EXPECT_EQ(buffer.size(), size * 3);
        EXPECT_TRUE(HasPattern(buffer, size, 11));
        buffer.resize(size / 2);
        const std::uint8_t* block = buffer.data();
        buffer.resize(size * 3);  // within the capacity: the same block, the kept bytes unchanged
        EXPECT_EQ(buffer.data(), block);
        EXPECT_TRUE(HasPattern(buffer, size / 2, 11));

        FillPattern(buffer, 3);
        ByteBuffer copy(buffer);
        EXPECT_TRUE(copy == buffer);
        EXPECT_NE(copy.data(), buffer.data());
        copy[size] ^= 1;
        EXPECT_FALSE(copy == buffer);
        copy = buffer;
        EXPECT_TRUE(copy == buffer);

        ByteBuffer moved(std::move(copy));
        EXPECT_TRUE(moved == buffer);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(copy.data(), nullptr);
        ByteBuffer target(5);
        target = std::move(moved);
        EXPECT_TRUE(target == buffer);
        EXPECT_TRUE(moved.empty());

        target.assign(size, 0x5A);
        EXPECT_TRUE(target == std::vector<std::uint8_t>(size, 0x5A));
        EXPECT_FALSE(target == std::vector<std::uint8_t>(size + 1, 0x5A));
        target.clear();
        EXPECT_TRUE(target.empty());
        EXPECT_EQ(target.capacity(), 0u);
    }
    ByteBuffer empty;
    EXPECT_TRUE(empty == ByteBuffer());
    EXPECT_TRUE(empty == std::vector<std::uint8_t>());
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(ByteBuffer(bytes, bytes + 3) == (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ByteBuffer, LargeBlocksComeInQuarterPowerOfTwoClasses) {
    struct Case {
        std::size_t size, block;
    };
    constexpr std::size_t kMin = Core::kRecycledMinBytes;  // 64 KiB
    const Case cases[] = {
        {0, 0},
        {1000, 1000},
        {kMin - 1, kMin - 1},
        {kMin, kMin},
        {kMin + 1, kMin + kMin / 4},
        {kMin + kMin / 4, kMin + kMin / 4},
        {2 * kMin - 1, 2 * kMin},
        {1024 * 1024 * 4, 1024 * 1024 * 4},     // a 1024 x 1024 level
        {1024 * 1024 * 4 + 1, 5u << 20},
        {707 * 783 * 4, 2621440},                // 2,214,324 bytes: in the class of 2.5 MiB
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Core::RecycledBlockSize(c.size), c.block) << c.size;
        Core::ReleaseRecycledBlocks();  // a new block
        ByteBuffer buffer(c.size);
        EXPECT_EQ(buffer.capacity(), c.block) << c.size;
    }
}

TEST(ByteBuffer, FreedBlocksAreReusedWithinTheStoresBounds) {
    Core::ReleaseRecycledBlocks();
    ASSERT_EQ(Core::GetRecycledBlockCount(), 0u);
    ASSERT_EQ(Core::GetRecycledBytes(), 0u);

    // A freed block goes to the store and back out to the next buffer of its
    // class, not to one of another class; small blocks are not kept.
    const std::uint8_t* first = nullptr;
    {
        ByteBuffer buffer(1 << 20);
        first = buffer.data();
        ByteBuffer small(1000);
    }
    EXPECT_EQ(Core::GetRecycledBlockCount(), 1u);
    EXPECT_EQ(Core::GetRecycledBytes(), std::size_t{1} << 20);
    {
        ByteBuffer other(2 << 20);
        EXPECT_NE(other.data(), first);
        EXPECT_EQ(Core::GetRecycledBlockCount(), 1u);
        ByteBuffer again((1 << 20) - 5000);  // the same class
        EXPECT_EQ(again.data(), first);
        EXPECT_EQ(Core::GetRecycledBlockCount(), 0u);
    }
    EXPECT_EQ(Core::GetRecycledBytes(), std::size_t{3} << 20);

    // More than the store may hold: the oldest go back to the system, the
    // newest stay.
    Core::ReleaseRecycledBlocks();
    constexpr std::size_t kBlock = Core::kRecycledMaxHeldBytes / 4;  // the largest kept
    {
        std::vector<ByteBuffer> buffers;
        for (int i = 0; i < 6; ++i) buffers.emplace_back(kBlock);
        const std::uint8_t* newest = buffers.back().data();
        buffers.clear();  // freed first to last
        EXPECT_EQ(Core::GetRecycledBlockCount(), 4u);
        EXPECT_EQ(Core::GetRecycledBytes(), Core::kRecycledMaxHeldBytes);
        ByteBuffer reused(kBlock);
        EXPECT_EQ(reused.data(), newest);
    }
    {
        ByteBuffer huge(kBlock + 1);  // larger than a kept block: not kept
        ByteBuffer quarter(kBlock / 4);  // less than half of the stored blocks: a new one
        EXPECT_EQ(quarter.capacity(), kBlock / 4);
    }
    // The quarter pushed out the oldest of the four; the larger one was not
    // kept.
    EXPECT_EQ(Core::GetRecycledBlockCount(), 4u);
    EXPECT_EQ(Core::GetRecycledBytes(), 3 * kBlock + kBlock / 4);

    // A buffer takes the smallest stored block it fits, up to twice its class.
    Core::ReleaseRecycledBlocks();
    const std::uint8_t* larger = nullptr;
    const std::uint8_t* smaller = nullptr;
    {
        ByteBuffer a(3 << 20), b(2 << 20), c(5 << 20);
        larger = a.data();
        smaller = b.data();
    }
    {
        ByteBuffer tooLarge(3 << 18);  // 768 KiB: the 2 MiB block is more than twice that
        EXPECT_NE(tooLarge.data(), smaller);
        EXPECT_EQ(tooLarge.capacity(), std::size_t{3} << 18);
        ByteBuffer fits((3 << 20) / 2);  // 1.5 MiB: the 2 MiB block, not the 3 MiB one
        EXPECT_EQ(fits.data(), smaller);
        EXPECT_EQ(fits.capacity(), std::size_t{2} << 20);
        EXPECT_EQ(fits.size(), std::size_t{3} << 19);
        ByteBuffer next(2 << 20);  // the 3 MiB block
        EXPECT_EQ(next.data(), larger);
        EXPECT_EQ(next.capacity(), std::size_t{3} << 20);
    }

    // Many small-but-recycled blocks: no more than the block count.
    Core::ReleaseRecycledBlocks();
    {
        std::vector<ByteBuffer> buffers;
        for (std::size_t i = 0; i < Core::kRecycledMaxBlocks + 10; ++i) buffers.emplace_back(Core::kRecycledMinBytes);
    }
    EXPECT_EQ(Core::GetRecycledBlockCount(), Core::kRecycledMaxBlocks);
    EXPECT_EQ(Core::GetRecycledBytes(), Core::kRecycledMaxBlocks * Core::kRecycledMinBytes);
    Core::ReleaseRecycledBlocks();
    EXPECT_EQ(Core::GetRecycledBlockCount(), 0u);
    EXPECT_EQ(Core::GetRecycledBytes(), 0u);
}

#if defined(BYTEBUFFER_TEST_ASAN)
// What lies past the size, and a block in the store, reads as a block freed
// or overrun would: the sanitizer reports it.
TEST(ByteBuffer, BytesPastTheSizeAndStoredBlocksArePoisoned) {
    Core::ReleaseRecycledBlocks();
    ByteBuffer buffer(Core::kRecycledMinBytes + 8);  // a block of 80 KiB
    ASSERT_GT(buffer.capacity(), buffer.size() + 64);
    EXPECT_FALSE(__asan_address_is_poisoned(buffer.data() + buffer.size() - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(buffer.data() + buffer.size() + 8));
    buffer.resize(100);
    EXPECT_TRUE(__asan_address_is_poisoned(buffer.data() + 200));
    buffer.resize(Core::kRecycledMinBytes);
    EXPECT_FALSE(__asan_address_is_poisoned(buffer.data() + 200));
    const std::uint8_t* block = buffer.data();
    buffer.clear();
    ASSERT_EQ(Core::GetRecycledBlockCount(), 1u);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(block + Core::kRecycledMinBytes));
}
#endif

TEST(ByteBuffer, ManyThreadsTakeAndGiveBlocks) {
    Core::ReleaseRecycledBlocks();
    constexpr int kThreads = 4, kRounds = 300;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round) {
                // A few classes, so that blocks pass from thread to thread.
                const std::size_t size = Core::kRecycledMinBytes * static_cast<std::size_t>(1 + (round + t) % 5);
                ByteBuffer buffer(size);
                const auto seed = static_cast<std::uint8_t>(t * 31 + round);
                buffer[0] = seed;
                buffer[size / 2] = seed;
                buffer[size - 1] = seed;
                if (buffer[0] != seed || buffer[size / 2] != seed || buffer[size - 1] != seed) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
    EXPECT_LE(Core::GetRecycledBlockCount(), Core::kRecycledMaxBlocks);
    EXPECT_LE(Core::GetRecycledBytes(), Core::kRecycledMaxHeldBytes);
    Core::ReleaseRecycledBlocks();
}

}  // namespace
