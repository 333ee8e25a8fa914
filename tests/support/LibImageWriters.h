#pragma once
// Image files written by libpng's and libjpeg's own writers, for the kinds
// other programs save and the stb writer does not: 16-bit and interlaced
// PNGs (an editor's chunk before the header on request), progressive (by a
// scan script of its own on request), unsubsampled and CMYK JPEGs.

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace TestSupport {

// A PNG of 16-bit samples (`channels` of them a pixel: 1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA; rows top first), interlaced (Adam7) or not; `gamma`
// 0 writes no gAMA chunk; `transparent` marks the colour of the first pixel
// of an image without alpha as the transparent one; `chunkFirst` names a
// chunk (of 4 bytes) written before the header chunk, one libpng's reader
// does not know and so skips (ancillary and private: "edIt").
inline std::vector<std::uint8_t> WritePng16(int width, int height, int channels,
                                            const std::vector<std::uint16_t>& samples, bool interlaced,
                                            double gamma = 0, bool transparent = false,
                                            const char* chunkFirst = nullptr) {
    static const int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA};
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, std::size_t size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16, kTypes[channels],
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (gamma > 0) png_set_gAMA(png, info, gamma);
    if (transparent) {
        png_color_16 colour{};
        colour.gray = colour.red = samples[0];
        if (channels == 3) colour.green = samples[1], colour.blue = samples[2];
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (chunkFirst) {
        static const png_byte kBody[4] = {'c', 'o', 'g', 's'};
        png_write_sig(png);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>(chunkFirst), kBody, sizeof kBody);
        png_set_sig_bytes(png, 8);  // png_write_info then starts at the header
    }
    png_write_info(png, info);
    // The samples are big-endian in the file.
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(samples[i]);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = bytes.data() + static_cast<std::size_t>(y) * width * channels * 2;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct JpegOptions {
    bool progressive = false;
    int components = 3;  // 1 grey, 3 YCbCr, 4 CMYK
    int sampling = 2;    // of the first channel (2 x 2 is 4:2:0, 1 x 1 none)
    int quality = 90;
    // With `progressive` grey samples, that many scans (2 to 74) by a script
    // of its own instead of the library's: the DC coefficient in one scan,
    // the AC spectrum split into bands of one scan each; past 64 scans every
    // AC coefficient has a band of its own and the DC coefficient is sent a
    // bit at a time (successive approximation) in the scans left over.
    int scans = 0;
};

// The scan script of JpegOptions::scans for one channel.
inline std::vector<jpeg_scan_info> GreyScanScript(int scans) {
    const auto scan = [](int start, int end, int high, int low) {
        jpeg_scan_info info{};
        info.comps_in_scan = 1;
        info.component_index[0] = 0;
        info.Ss = start;
        info.Se = end;
        info.Ah = high;
        info.Al = low;
        return info;
    };
    std::vector<jpeg_scan_info> script;
    const int dcBits = std::max(0, scans - 64);  // DC refinement scans
    script.push_back(scan(0, 0, 0, dcBits));
    for (int bit = dcBits; bit > 0; --bit) script.push_back(scan(0, 0, bit, bit - 1));
    const int bands = scans - 1 - dcBits;
    for (int band = 0, start = 1; band < bands; ++band) {
        const int end = band + 1 == bands ? 63 : start + 63 / bands - 1 + (band < 63 % bands ? 1 : 0);
        script.push_back(scan(start, end, 0, 0));
        start = end + 1;
    }
    return script;
}

// A JPEG from `components` samples a pixel, rows top first.
inline std::vector<std::uint8_t> WriteJpeg(int width, int height, const std::vector<std::uint8_t>& samples,
                                           const JpegOptions& options) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = options.components;
    info.in_color_space = options.components == 1 ? JCS_GRAYSCALE : options.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = options.sampling;
    std::vector<jpeg_scan_info> script;
    if (options.progressive && options.scans > 0 && options.components == 1) {
        script = GreyScanScript(options.scans);
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    } else if (options.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data()) +
                       static_cast<std::size_t>(info.next_scanline) * width * options.components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace TestSupport
