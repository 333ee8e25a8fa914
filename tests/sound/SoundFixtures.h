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
inline Bytes EncodeOgg(int channels, long rate, long frames, const std::vector<float>& amplitudes,
                       float frequency = 220.0f, float quality = 0.4f) {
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
    ogg_stream_init(&os, 1234);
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
                while (ogg_stream_pageout(&os, &page)) {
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

}  // namespace SoundFixtures
