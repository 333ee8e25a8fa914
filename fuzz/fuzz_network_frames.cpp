// Network frames: bytes from a peer cut into frames without any socket. Byte 0
// chooses a datagram (odd) or a stream (even) and, in its next three bits, how
// many frames the reassembly may hand out per call (0: no limit; the rest stay
// held, as when the session's event queue is nearly full); byte 1 the
// stream's frame cap. A stream is fed to the reassembly in pieces whose sizes
// come from the input itself. Whatever the bytes, every frame handed out is whole, at least a
// header long, no longer than the cap and equal to the bytes that carried it,
// and nothing is read past what was received.

#include "Network_Frame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void Datagram(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the received size, so a read past it is seen.
    std::vector<std::uint8_t> received(data, data + size);
    const std::uint32_t total = Network::DatagramFrameLength(received.data(), received.size());
    if (total == 0) return;
    Check(total >= Network::kFrameHeaderSize && total <= size);
    Check(Network::FrameTotal(received.data()) == total);
    std::uint8_t* block = Network::AllocateBlock(total);
    Check(block != nullptr);
    std::memcpy(block, received.data(), total);
    Network::FreeBlock(block);
}

void Stream(const std::uint8_t* data, std::size_t size, std::uint32_t cap, std::size_t perCall) {
    // The stream without its piece sizes, to compare frames against.
    std::vector<std::uint8_t> stream;
    std::vector<std::size_t> pieces;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t piece = 1 + data[at++];
        const std::size_t take = piece < size - at ? piece : size - at;
        stream.insert(stream.end(), data + at, data + at + take);
        pieces.push_back(take);
        at += take;
    }

    Network::Kiv_Receive_Buffer buffer;
    std::vector<Network::FrameBlock> frames;
    std::size_t fed = 0;
    std::size_t framed = 0;
    bool malformed = false;
    // One piece, then (with nothing more) what stays held, call by call.
    for (std::size_t next = 0; next < pieces.size() || (!malformed && buffer.HasFrameReady());) {
        const std::size_t piece = next < pieces.size() ? pieces[next++] : 0;
        std::vector<std::uint8_t> chunk(stream.begin() + static_cast<std::ptrdiff_t>(fed),
                                        stream.begin() + static_cast<std::ptrdiff_t>(fed + piece));
        fed += piece;
        const auto status = buffer.Append(chunk.data(), chunk.size(), cap, frames, perCall);
        Check(frames.size() <= perCall);
        for (const Network::FrameBlock& frame : frames) {
            Check(frame.length >= Network::kFrameHeaderSize && frame.length <= cap);
            Check(Network::FrameTotal(frame.block) == frame.length);
            Check(framed + frame.length <= fed);
            Check(std::memcmp(frame.block, stream.data() + framed, frame.length) == 0);
            framed += frame.length;
        }
        Network::FreeBlocks(frames);
        if (status == Network::Kiv_Receive_Buffer::Status::Malformed) {
            malformed = true;
            Check(buffer.GetBufferedBytes() == 0);
            break;
        }
        Check(status == Network::Kiv_Receive_Buffer::Status::Open);
        Check(buffer.GetBufferedBytes() == fed - framed);
    }
    if (!malformed) Check(buffer.GetBufferedBytes() < cap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool datagram = (data[0] & 1) != 0;
    const std::size_t perCall = (data[0] >> 1) & 7 ? (data[0] >> 1) & 7 : SIZE_MAX;
    // Caps from a header's worth up to the engine's default of 1 MiB.
    const std::uint32_t cap = data[1] == 0xff ? (1u << 20) : 8u + 16u * data[1];
    if (datagram) Datagram(data + 2, size - 2);
    else Stream(data + 2, size - 2, cap, perCall);
    return 0;
}
