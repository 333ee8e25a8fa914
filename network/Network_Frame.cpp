/*
 * Builds, checks and reassembles the frames carried on the wire. BuildFrame puts an 8-byte
 * little-endian header (type, then a total length that includes the header) in front of a copied
 * payload. DatagramFrameLength checks that one datagram holds the frame it claims.
 * Kiv_Receive_Buffer gathers stream bytes and cuts whole frames off its front into separately
 * allocated blocks, which the caller then owns and frees with FreeBlock or FreeBlocks. Once a
 * header announces an impossible total, the buffer drops its bytes and refuses every later call
 * until Clear.
 */
#include "Network_Frame.h"

#include "Core_ByteOrder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace Network {

namespace {

// The most one read takes off a stream, whatever is waiting.
constexpr std::size_t kReadChunk = 256 * 1024;
// What a read asks for at least, so small frames arriving together are taken
// in one call.
constexpr std::size_t kMinimumRead = 4096;

}  // namespace

std::uint8_t* AllocateBlock(std::uint32_t length) {
    // A zero length still allocates one byte, so a non-null result is always a usable block;
    // nothrow turns exhaustion into a null return rather than an exception.
    return new (std::nothrow) std::uint8_t[length == 0 ? 1 : length];
}

void FreeBlock(std::uint8_t* block) { delete[] block; }

void WriteFrameHeader(std::uint8_t* block, std::int32_t type, std::uint32_t total) {
    // The type is stored as its unsigned bit pattern and FrameType reads it back signed, so
    // negative types survive the round trip.
    Core::WriteLittleEndian32(block, static_cast<std::uint32_t>(type));
    Core::WriteLittleEndian32(block + 4, total);
}

std::int32_t FrameType(const std::uint8_t* block) { return Core::ReadLittleEndianInt32(block); }
std::uint32_t FrameTotal(const std::uint8_t* block) { return Core::ReadLittleEndian32(block + 4); }

std::uint8_t* BuildFrame(std::int32_t type, const void* payload, std::uint32_t length) {
    // Checked before the addition so the uint32 sum cannot wrap: the largest accepted length is
    // 0x7fffffff - 8, which gives a total of exactly 0x7fffffff.
    if (length > 0x7fffffffu - kFrameHeaderSize) return nullptr;
    const std::uint32_t total = length + kFrameHeaderSize;
    std::uint8_t* block = AllocateBlock(total);
    if (!block) return nullptr;
    WriteFrameHeader(block, type, total);
    // With a null payload and a nonzero length, the payload area is zero-filled instead.
    if (length > 0 && payload) std::memcpy(block + kFrameHeaderSize, payload, length);
    else if (length > 0) std::memset(block + kFrameHeaderSize, 0, length);
    return block;
}

std::uint32_t DatagramFrameLength(const std::uint8_t* data, std::size_t received) {
    if (!data || received < kFrameHeaderSize) return 0;
    const std::uint32_t total = FrameTotal(data);
    // A datagram of 20 bytes whose header says 30 gives 0. One of 30 bytes whose header says 20
    // gives 20, and its last 10 bytes are ignored.
    if (total < kFrameHeaderSize || total > received) return 0;
    return total;
}

void FreeBlocks(std::vector<FrameBlock>& blocks) {
    for (FrameBlock& frame : blocks) FreeBlock(frame.block);
    blocks.clear();
}

Kiv_Receive_Buffer::~Kiv_Receive_Buffer() = default;

void Kiv_Receive_Buffer::Clear() {
    bytes_.clear();
    // Resetting broken_ lets the buffer accept bytes again after a malformed header; cap_ keeps
    // its last value.
    broken_ = false;
}

bool Kiv_Receive_Buffer::HasFrameReady() const {
    if (broken_ || bytes_.size() < kFrameHeaderSize) return false;
    const std::uint32_t total = FrameTotal(bytes_.data());
    // Also true for a header no frame can have, so ReceiveFrom calls Cut, which reports Malformed
    // without a read. Before the first cut cap_ is UINT32_MAX, so only totals below 8 count as
    // impossible here.
    return total < kFrameHeaderSize || total > cap_ || bytes_.size() >= total;
}

Kiv_Receive_Buffer::Status Kiv_Receive_Buffer::Cut(std::uint32_t maxFrame, std::vector<FrameBlock>& out,
                                                   std::size_t maxFrames) {
    cap_ = maxFrame;
    std::size_t position = 0;
    std::size_t cut = 0;
    Status status = Status::Open;
    // position walks past each frame cut, so the held bytes are erased once at the end rather than
    // once per frame.
    while (cut < maxFrames && bytes_.size() - position >= kFrameHeaderSize) {
        const std::uint32_t total = FrameTotal(bytes_.data() + position);
        // Checked before waiting for the rest, so a lying header is refused without ever
        // allocating or waiting for the total it claims.
        if (total < kFrameHeaderSize || total > maxFrame) {
            broken_ = true;
            status = Status::Malformed;
            break;
        }
        if (bytes_.size() - position < total) break;
        std::uint8_t* block = AllocateBlock(total);
        if (!block) {
            status = Status::Error;  // out of memory: the frame stays for a later read
            break;
        }
        std::memcpy(block, bytes_.data() + position, total);
        out.push_back(FrameBlock{block, total});
        position += total;
        ++cut;
    }
    // The bytes after a false length cannot be framed. Frames cut before it are already in out and
    // stay there.
    if (broken_) {
        bytes_.clear();
        return status;
    }
    // With 30 bytes held (a 12-byte frame, a 10-byte frame, then 8 bytes of a header announcing
    // 20), position ends at 22 and the 8 header bytes move to the front.
    if (position > 0) bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(position));
    return status;
}

Kiv_Receive_Buffer::Status Kiv_Receive_Buffer::Append(const std::uint8_t* data, std::size_t length,
                                                      std::uint32_t maxFrame, std::vector<FrameBlock>& out,
                                                      std::size_t maxFrames) {
    if (broken_) return Status::Malformed;
    if (length > 0) bytes_.insert(bytes_.end(), data, data + length);
    return Cut(maxFrame, out, maxFrames);
}

Kiv_Receive_Buffer::Status Kiv_Receive_Buffer::ReceiveFrom(Shim::Handle handle, std::uint32_t maxFrame,
                                                           std::vector<FrameBlock>& out, std::size_t maxRead,
                                                           std::size_t maxFrames, std::size_t* received) {
    if (received) *received = 0;
    if (broken_) return Status::Malformed;
    const std::size_t before = out.size();
    // Frames already held are served first; a Malformed or Error result, or reaching maxFrames,
    // ends the call without touching the socket.
    if (HasFrameReady()) {
        const Status held = Cut(maxFrame, out, maxFrames);
        if (held != Status::Open || out.size() - before >= maxFrames) return held;
    }
    const long waiting = Shim::BytesWaiting(handle);
    std::size_t want = waiting > 0 ? static_cast<std::size_t>(waiting) : kMinimumRead;
    // The read size is kept between 4 KiB and 256 KiB. With 100 bytes waiting, want is 4096; with
    // 1,000,000 waiting, it is 262144. A maxRead of 1000 is raised to 4096.
    want = std::clamp(want, kMinimumRead, std::max(kMinimumRead, std::min(maxRead, kReadChunk)));

    const std::size_t held = bytes_.size();
    bytes_.resize(held + want);
    int error = 0;
    const long got = Shim::Receive(handle, bytes_.data() + held, want, &error);
    if (got <= 0) {
        // The unread tail is dropped so no garbage bytes stay in the buffer.
        bytes_.resize(held);
        // A zero return is taken as the peer's orderly close.
        if (got == 0) return Status::Closed;
        if (error == EAGAIN || error == EWOULDBLOCK) return Status::Open;
        if (error == ECONNRESET || error == ECONNABORTED || error == EPIPE || error == ENOTCONN)
            return Status::Closed;
        return Status::Error;
    }
    bytes_.resize(held + static_cast<std::size_t>(got));
    if (received) *received = static_cast<std::size_t>(got);
    // Only the frame allowance not used by the buffered cut above remains for this read.
    return Cut(maxFrame, out, maxFrames - (out.size() - before));
}

}  // namespace Network
