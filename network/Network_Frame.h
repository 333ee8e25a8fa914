#pragma once
// The wire format of every message: a little-endian i32 message type, an i32
// total length (payload + the 8-byte header), then the payload. A datagram
// carries exactly one frame; a stream is cut into frames by the length.
//
// A data block is one whole frame (header included) in memory allocated by
// AllocateBlock and released by FreeBlock.
//
// Everything here reads bytes from peers and trusts none of them: a length
// below 8 or above the stream cap, or a datagram shorter than its length, is
// refused without reading past the bytes received or allocating what the
// length claims.

#include "Network_SocketShim.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Network {

constexpr std::uint32_t kFrameHeaderSize = 8;
// The largest datagram payload IPv4 can carry.
constexpr std::uint32_t kMaxDatagram = 65507;

std::uint8_t* AllocateBlock(std::uint32_t length);  // null when memory runs out
void FreeBlock(std::uint8_t* block);

// A new block holding the frame (type, length + 8, payload); null when memory
// runs out or the total would not fit in 31 bits.
std::uint8_t* BuildFrame(std::int32_t type, const void* payload, std::uint32_t length);
// Writes the header into a block of at least 8 bytes.
void WriteFrameHeader(std::uint8_t* block, std::int32_t type, std::uint32_t total);
std::int32_t FrameType(const std::uint8_t* block);
std::uint32_t FrameTotal(const std::uint8_t* block);

// The frame inside one received datagram of `received` bytes: its total
// length when the datagram holds at least a header, the total is at least 8
// and no more than what was received; 0 otherwise (the datagram is dropped).
std::uint32_t DatagramFrameLength(const std::uint8_t* data, std::size_t received);

struct FrameBlock {
    std::uint8_t* block;
    std::uint32_t length;
};

// The reassembly state of one stream socket. It lives in the socket's own
// entry and dies with it, so a later socket that gets the same descriptor
// number starts clean, and two sessions never share one.
class Kiv_Receive_Buffer {
public:
    enum class Status {
        Open,       // the connection is still open; frames may have been cut
        Closed,     // the peer closed or reset the connection
        Malformed,  // the peer sent a length no frame can have: drop the connection
        Error,      // a read failed otherwise; the buffer is as it was
    };

    Kiv_Receive_Buffer() = default;
    ~Kiv_Receive_Buffer();
    Kiv_Receive_Buffer(const Kiv_Receive_Buffer&) = delete;
    Kiv_Receive_Buffer& operator=(const Kiv_Receive_Buffer&) = delete;

    // Takes bytes from the stream and appends the frames now complete to
    // `out` (at most maxFrames; the rest stay held), in arrival order; the
    // caller owns the blocks. Malformed as soon as a header announces a total
    // below 8 or above maxFrame.
    Status Append(const std::uint8_t* data, std::size_t length, std::uint32_t maxFrame,
                  std::vector<FrameBlock>& out, std::size_t maxFrames = SIZE_MAX);
    // Hands out frames already complete in the buffer, then, unless that
    // made maxFrames, one read of what waits on the socket (at most maxRead
    // bytes, never less than a small minimum) cut the same way. Frames past
    // maxFrames stay in the buffer for the next call. *received gets the
    // bytes the read took.
    Status ReceiveFrom(Shim::Handle handle, std::uint32_t maxFrame, std::vector<FrameBlock>& out,
                       std::size_t maxRead = SIZE_MAX, std::size_t maxFrames = SIZE_MAX,
                       std::size_t* received = nullptr);
    // True when the buffer holds a whole frame (or a header no frame can
    // have, under the cap of the last cut), so that the next call has
    // something to hand out, or to refuse, without a read.
    bool HasFrameReady() const;

    // Forgets every byte held.
    void Clear();
    std::size_t GetBufferedBytes() const { return bytes_.size(); }
    bool IsBroken() const { return broken_; }

private:
    Status Cut(std::uint32_t maxFrame, std::vector<FrameBlock>& out, std::size_t maxFrames = SIZE_MAX);

    std::vector<std::uint8_t> bytes_;  // the start of the frame being assembled, always at 0
    bool broken_ = false;              // a malformed header was seen; nothing more is read
    std::uint32_t cap_ = UINT32_MAX;   // the frame cap of the last cut
};

// Frees every block of a list and empties it.
void FreeBlocks(std::vector<FrameBlock>& blocks);

}  // namespace Network
