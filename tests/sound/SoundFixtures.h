#pragma once
// Sound files for the tests, made on the spot: the RIFF/WAVE writer of
// TestSounds.h (which can also write broken headers) and Ogg Vorbis files
// encoded with libvorbisenc.

#include "TestSounds.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace SoundFixtures {

using namespace TestSupport;

// An Ogg Vorbis file of `frames` sample frames: channel c is a sine of
// `frequency` Hz at amplitude amplitudes[c] (in the decoder's channel order).
// Files chained one after another need serial numbers of their own; pages
// of about `pageBytes` each (0: libogg's own choice, about 4 KB) give a
// short file pages enough to damage one.
inline Bytes EncodeOgg(int channels, long rate, long frames, const std::vector<float>& amplitudes,
                       float frequency = 220.0f, float quality = 0.4f, int serial = 1234, int pageBytes = 0) {
    Bytes out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto emit = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &page)) emit(page);

    const long chunk = 1024;
    long done = 0;
    bool finished = false;
    while (!finished) {
        const long n = std::min(chunk, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (int c = 0; c < channels; ++c) {
                const float a = c < static_cast<int>(amplitudes.size()) ? amplitudes[c] : 0.0f;
                for (long i = 0; i < n; ++i)
                    buffer[c][i] = a * std::sin(2.0f * 3.14159265f * frequency * static_cast<float>(done + i) / rate);
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (pageBytes > 0 ? ogg_stream_pageout_fill(&os, &page, pageBytes) : ogg_stream_pageout(&os, &page)) {
                    emit(page);
                    if (ogg_page_eos(&page)) finished = true;
                }
            }
        }
        if (n <= 0) {
            while (ogg_stream_flush(&os, &page)) emit(page);
            finished = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Where each page of an Ogg file starts and how long it is.
struct OggPage {
    std::size_t at;
    std::size_t length;
};

inline std::vector<OggPage> OggPages(const Bytes& ogg) {
    std::vector<OggPage> pages;
    for (std::size_t at = 0; at + 27 <= ogg.size();) {
        if (std::memcmp(ogg.data() + at, "OggS", 4) != 0) break;
        const std::size_t segments = ogg[at + 26];
        if (at + 27 + segments > ogg.size()) break;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += ogg[at + 27 + i];
        const std::size_t length = 27 + segments + body;
        if (at + length > ogg.size()) break;
        pages.push_back({at, length});
        at += length;
    }
    return pages;
}

// The file without its page `index`: what a lost or cut-out page leaves.
inline Bytes WithoutOggPage(const Bytes& ogg, std::size_t index) {
    const OggPage page = OggPages(ogg).at(index);
    Bytes out(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(page.at));
    out.insert(out.end(), ogg.begin() + static_cast<std::ptrdiff_t>(page.at + page.length), ogg.end());
    return out;
}

// The file with one byte of the body of page `index` changed (its checksum
// no longer matches, as after a bad sector or a bad copy).
inline Bytes WithOggPageByteFlipped(const Bytes& ogg, std::size_t index) {
    const OggPage page = OggPages(ogg).at(index);
    Bytes out = ogg;
    out[page.at + page.length / 2] ^= 0x20;
    return out;
}

inline std::uint64_t PageGranule(const Bytes& ogg, const OggPage& page) {
    std::uint64_t granule = 0;
    for (int b = 7; b >= 0; --b) granule = (granule << 8) | ogg[page.at + 6 + b];
    return granule;
}

// The page `at` of `out` with its sample position rewritten to `granule` and
// its checksum made right again.
inline void SetPageGranule(Bytes& out, const OggPage& at, std::uint64_t granule) {
    for (int i = 0; i < 8; ++i) out[at.at + 6 + i] = static_cast<std::uint8_t>((granule >> (8 * i)) & 0xFF);
    ogg_page page{};
    const std::size_t headerLength = 27 + out[at.at + 26];
    page.header = out.data() + at.at;
    page.header_len = static_cast<long>(headerLength);
    page.body = out.data() + at.at + headerLength;
    page.body_len = static_cast<long>(at.length - headerLength);
    ogg_page_checksum_set(&page);
}

// The file with the last page's sample position rewritten to `granule`: a
// last page that understates the length.
inline Bytes WithLastGranule(const Bytes& ogg, std::uint64_t granule) {
    Bytes out = ogg;
    SetPageGranule(out, OggPages(ogg).back(), granule);
    return out;
}

// The file with every audio page's sample position moved on by `frames`: a
// stream that begins later (cut from a longer one, its pages numbered on
// from its headers), which plays the same samples.
inline Bytes WithGranulesShifted(const Bytes& ogg, std::uint64_t frames) {
    Bytes out = ogg;
    for (const OggPage& page : OggPages(ogg)) {
        const std::uint64_t granule = PageGranule(ogg, page);
        if (granule != 0 && granule != ~std::uint64_t{0}) SetPageGranule(out, page, granule + frames);
    }
    return out;
}

// The index of the first audio page: the header pages before it carry the
// sample position 0.
inline std::size_t FirstAudioPage(const Bytes& ogg) {
    const std::vector<OggPage> pages = OggPages(ogg);
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (PageGranule(ogg, pages[i]) != 0) return i;
    return pages.size();
}

inline Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace SoundFixtures
