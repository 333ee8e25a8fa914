// Writes the seed corpora of the fuzz harnesses with the engine's own writers:
//
//   fuzz_make_seeds FUZZ_FOLDER FONT_METRICS_FILE
//
// fills FUZZ_FOLDER/corpus/<harness>/ (existing files of the same names are
// replaced); FONT_METRICS_FILE is a .fbf file made by fontgen (the build's
// default font). Rerun it after a stream format changes and commit the result.

#include "Core_MemoryFile.h"
#include "Engine_Group.h"
#include "Engine_Node.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_Text.h"
#include "Engine_TransformationGroup.h"
#include "FuzzProbe.h"
#include "Input_Keyboard.h"
#include "Kivo_ScriptBinding.h"
#include "Script_LuaScript.h"
#include <lua.hpp>
#include "Input_Mouse.h"
#include "PAL_IconReader.h"
#include "PAL_ImageDecoder.h"
#include "PAL_InputBackend.h"
#include "LibImageWriters.h"

#include <png.h>
#include <stb_image_write.h>

#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

fs::path corpusRoot;

// Creates the harness folder under the corpus root on each call, then replaces any file of the
// same name. The stream's state is checked only after the write, so a failed open or a short write
// both end the process with status 1.
void Put(const std::string& harness, const std::string& name, const void* data, std::size_t size) {
    const fs::path folder = corpusRoot / harness;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
        std::exit(1);
    }
}

// Used after a seed's own read-back or decode check, so a corpus never silently keeps a seed the
// engine cannot read. It exits with 1, like a failed write.
[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "seed %s does not read back\n", what.c_str());
    std::exit(1);
}

// A selector byte, then what a memory file holds.
void PutStream(const std::string& harness, const std::string& name, unsigned char selector,
               const Core::MemoryFile& file) {
    // The selector goes first, so a harness can read byte 0 to pick its reader and hand the rest
    // on. The memory file's bytes follow unchanged.
    Bytes bytes{selector};
    bytes.insert(bytes.end(), file.GetData(), file.GetData() + file.GetSize());
    Put(harness, name, bytes.data(), bytes.size());
}

// The same graph is written twice, with selector 0 and selector 1. The two seeds differ only in
// their first byte.
void ObjectStreamSeeds() {
    using FuzzObjects::Probe;
    // A small graph with a shared child, a cycle and a list of labels.
    Core::SmartPointer<Probe> root = ENGINE_NEW Probe;
    // `shared` is stored in two children of the root, so the stream holds a second reference to an
    // object it has already written. `leaf` closes the loop root → shared → leaf → root.
    Core::SmartPointer<Probe> shared = ENGINE_NEW Probe;
    Core::SmartPointer<Probe> leaf = ENGINE_NEW Probe;
    root->value = 1.5f;
    root->name = "root";
    root->labels = {"a", "bc", ""};
    shared->name = "shared";
    shared->children[0] = leaf;
    leaf->name = "leaf";
    leaf->children[2] = root;  // back to the root: a cycle
    root->children[0] = shared;
    root->children[1] = shared;
    for (unsigned char selector : {0, 1}) {
        Core::MemoryFile file;
        file.WriteObject(root.Get());
        file.WriteObject(leaf.Get());  // a later top-level back-reference
        PutStream("object_stream", selector ? "graph-disk.bin" : "graph-memory.bin", selector, file);
    }
    // The root-to-leaf-to-root cycle would keep all three probes alive through their smart
    // pointers. Unlink clears every child slot it reaches, so the graph can be freed when the
    // locals go out of scope.
    Probe::Unlink(root.Get());
    Core::MemoryFile single;
    Core::SmartPointer<Core::Object> plain = ENGINE_NEW Core::Object;
    single.WriteObject(plain.Get());
    // A null reference follows a plain object, so the seed covers both a base-class object and an
    // empty slot.
    single.WriteObject(nullptr);
    PutStream("object_stream", "plain-object.bin", 0, single);
}

// Scene streams as the engine writes them: a small tree saved from its root
// (a transformation group with a sprite, a text and a plain group), a leaf
// saved on its own (its groups come with it), and a scene-graph record.
void SceneStreamSeeds() {
    using namespace Engine;
    // The root gets a name and a translation of (3, 4, 0), so the saved matrix is not the
    // identity. Each child gets a name that the read-back checks can look for.
    Core::SmartPointer<TransformationGroup> root = ENGINE_NEW TransformationGroup;
    root->SetName("layer");
    root->SetLocalMatrix(Math::Matrix4::Translation(3.0f, 4.0f, 0.0f));
    Core::SmartPointer<SpriteAnimation> walk =
        ENGINE_NEW SpriteAnimation(nullptr, 16, 16, {{0, 0, 0.1f}, {1, 0, 0.1f}});
    walk->SetName("walk");
    Core::SmartPointer<Sprite> sprite = ENGINE_NEW Sprite(Sprite::AnimationList{walk});
    sprite->SetName("hero");
    Core::SmartPointer<Text> text = ENGINE_NEW Text("score 10");
    text->SetName("score");
    Core::SmartPointer<Group> group = ENGINE_NEW Group;
    group->SetName("props");
    Core::SmartPointer<Node> leaf = ENGINE_NEW Node;
    leaf->SetName("marker");
    root->AddChild(sprite.Get());
    root->AddChild(text.Get());
    root->AddChild(group.Get());
    group->AddChild(leaf.Get());
    group->AddChild(leaf.Get());  // a leaf listed twice
    {
        Core::MemoryFile file;
        file.WriteObject(root.Get());
        PutStream("scene_stream", "tree-as-node.bin", 0, file);
        // The written stream is read straight back from its buffer. The first seed has already
        // been put when this check runs, so a failure exits with that file on disk but before the
        // selector-1 copy is written.
        Core::MemoryFile in(file.GetBuffer().bytes);
        Core::SmartPointer<Node> back(Core::ReadObjectAs<Node>(in));
        // "marker" sits two levels down (root → props → marker), so finding it shows the whole
        // tree came back, not just the root.
        if (in.HasFailed() || !back || !back->FindByName("marker")) Broken("tree-as-node.bin");
        PutStream("scene_stream", "tree-as-object.bin", 1, file);
    }
    {
        Core::MemoryFile file;
        file.WriteObject(leaf.Get());
        PutStream("scene_stream", "leaf-on-its-own.bin", 0, file);
        Core::MemoryFile in(file.GetBuffer().bytes);
        Core::SmartPointer<Node> back(Core::ReadObjectAs<Node>(in));
        // The leaf was written on its own, so a parent after reading shows that its groups were
        // written with it.
        if (in.HasFailed() || !back || !back->GetParent()) Broken("leaf-on-its-own.bin");
    }
    {
        Core::MemoryFile file;
        Core::SmartPointer<Group> empty = ENGINE_NEW Group;
        empty->SetName("graph");
        // Save is called directly instead of WriteObject, so this seed holds only the group's own
        // record. Selector 2 marks it for that reader.
        empty->Save(file);
        PutStream("scene_stream", "scene-graph-record.bin", 2, file);
    }
}

// A missing or unreadable file and an empty file both read as zero bytes and end the process with
// 1.
void FontSeeds(const char* fbf) {
    std::ifstream in(fbf, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "cannot read %s\n", fbf);
        std::exit(1);
    }
    // The second seed keeps the first half, rounded down: a 1001-byte file gives 500 bytes.
    Put("font_metrics", "default-font.fbf", bytes.data(), bytes.size());
    // Cut short in the glyph records.
    Put("font_metrics", "default-font-truncated.fbf", bytes.data(), bytes.size() / 2);
}

// Each pixel takes four bytes, R G B A, in rows of `width`. The channels are gradients of x and y.
// With `alpha`, pixels where (x + y) % 3 == 0 are fully transparent, for example (1, 2), and the
// rest get 200. Without it, every pixel is opaque. Widths of 16 or less keep x * 16 within a byte.
Bytes Pixels(int width, int height, bool alpha) {
    Bytes rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 16);
            p[1] = static_cast<unsigned char>(y * 16);
            p[2] = static_cast<unsigned char>((x ^ y) * 8);
            p[3] = alpha ? static_cast<unsigned char>((x + y) % 3 == 0 ? 0 : 200) : 255;
        }
    return rgba;
}

// Matches the callback that the stb_image_write `_to_func` writers call. Each chunk they produce
// is appended to the byte vector passed as the context.
void AppendTo(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

// The first libpng simplified-API call passes no buffer, so it only reports the size needed. The
// second call writes into a buffer of that size, and the resize trims it to the size actually
// written. A failed write ends the process.
Bytes PngWithLibpng(int width, int height, png_uint_32 format, const void* pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr)) std::exit(1);
    out.resize(size);
    return out;
}

// Writes the low `bytes` bytes least significant first. Le(0x0102, 2) gives {0x02, 0x01}. Negative
// ints passed in arrive as their two's-complement uint32, so -3 gives FD FF FF FF.
Bytes Le(std::uint32_t value, int bytes) {
    Bytes out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

void Append(Bytes& to, const Bytes& what) { to.insert(to.end(), what.begin(), what.end()); }

// A BMP's file header and the first 16 bytes of its info header (size,
// width, height, planes, bits), the pixels at `offset` and the file
// `offset + pixelBytes` long; the rest of the info header is the caller's.
Bytes BmpStart(std::uint32_t offset, std::uint32_t pixelBytes, std::uint32_t infoSize, int width,
               std::uint32_t height, int bits) {
    // Field positions follow from the appends: total size at 2, zero at 6, pixel offset at 10,
    // info-header size at 14, width at 18, height at 22, planes at 26, bits at 28. The caller's
    // first field lands at byte 30.
    Bytes out{'B', 'M'};
    Append(out, Le(offset + pixelBytes, 4));
    Append(out, Le(0, 4));
    Append(out, Le(offset, 4));
    Append(out, Le(infoSize, 4));
    Append(out, Le(width, 4));
    Append(out, Le(height, 4));
    Append(out, Le(1, 2));
    Append(out, Le(bits, 2));
    return out;
}

// An uncompressed BMP with a palette of `colours` and `bits` per index.
Bytes IndexedBmp(int width, int height, int bits) {
    const int colours = 1 << bits;
    // Rows are padded to a multiple of four bytes. Width 13 at 1 bit is 13 bits, which pads to 4
    // bytes; width 5 at 8 bits is 40 bits, which pads to 8.
    const std::uint32_t stride = ((width * bits + 31) / 32) * 4;
    // 14 bytes of file header, 40 of info header, then 4 bytes per palette entry. At 8 bits that
    // is 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    Bytes out = BmpStart(offset, stride * height, 40, width, static_cast<std::uint32_t>(-height), bits);  // top-down
    // The six remaining 4-byte fields of the 40-byte info header are zero, so the first of them,
    // compression at byte 30, is none.
    for (int i = 0; i < 6; ++i) Append(out, Le(0, 4));
    for (int i = 0; i < colours; ++i) Append(out, {static_cast<unsigned char>(i * 40), 0x80, static_cast<unsigned char>(255 - i), 0});
    for (int y = 0; y < height; ++y)
        for (std::uint32_t i = 0; i < stride; ++i) out.push_back(static_cast<unsigned char>(y * 37 + i * 11));
    return out;
}

// A 16-bit BMP with 5-6-5 bit fields.
Bytes BitfieldBmp(int width, int height) {
    const std::uint32_t stride = ((width * 16 + 31) / 32) * 4;
    // 12 bytes for the three colour masks that follow the 40-byte header.
    const std::uint32_t offset = 14 + 40 + 12;
    Bytes out = BmpStart(offset, stride * height, 40, width, height, 16);
    // Compression field value 3, the BMP bit-field kind, which makes the decoder read the red,
    // green and blue masks appended below.
    Append(out, Le(3, 4));
    for (int i = 0; i < 5; ++i) Append(out, Le(0, 4));
    Append(out, Le(0xF800, 4));
    Append(out, Le(0x07E0, 4));
    Append(out, Le(0x001F, 4));
    for (int y = 0; y < height; ++y)
        for (std::uint32_t i = 0; i < stride; ++i) out.push_back(static_cast<unsigned char>(y * 13 + i * 7));
    return out;
}

// A 16-bit RGBA PNG, interlaced (Adam7), through libpng's own writer; with
// `chunkFirst`, a chunk of that type (one libpng does not know) before its
// header chunk.
Bytes InterlacedPng16(int width, int height, const char* chunkFirst = nullptr) {
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Each 16-bit sample packs two bytes made by the same formula from byte indices 2i and 2i
        // + 1. For i = 0, the high byte is 0 and the low byte is 97, so the sample is 0x0061.
        const std::size_t high = 2 * i, low = 2 * i + 1;
        samples[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(high * 97 + (high >> 3)) << 8 |
                                                static_cast<unsigned char>(low * 97 + (low >> 3)));
    }
    return TestSupport::WritePng16(width, height, 4, samples, true, 0, false, chunkFirst);
}

// A JPEG through libjpeg's compressor: RGB or CMYK samples (`components` a
// pixel), progressive or not, the first channel sampled `sampling` x
// `sampling` (1 is no subsampling).
Bytes JpegWithLibjpeg(int width, int height, int components, bool progressive, int sampling) {
    Bytes samples(static_cast<std::size_t>(width) * height * components);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 5 + i / 40);
    return TestSupport::WriteJpeg(width, height, samples, {progressive, components, sampling, 80});
}

// A grey progressive JPEG of 16 x 16 pixels in `scans` scans.
Bytes GreyJpegOfScans(int scans) {
    Bytes samples(16 * 16);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 37 + i / 16 * 11);
    // Fields in the order JpegWithLibjpeg passes them: progressive, one component, sampling 1,
    // then 80.
    TestSupport::JpegOptions options{true, 1, 1, 80};
    options.scans = scans;
    return TestSupport::WriteJpeg(16, 16, samples, options);
}

// An OS/2 BMP of the second kind: its whole 64-byte info header (which starts
// as Windows' 40-byte one), `bits` a pixel, `compression` as OS/2 numbers it
// (3 Huffman 1D, 4 RLE24), `palette` before `rows`.
Bytes Os2Bmp(int width, int height, int bits, std::uint32_t compression, const Bytes& palette, const Bytes& rows) {
    // The pixel data starts after the 14-byte file header, the full 64-byte OS/2 info header and
    // the palette.
    const std::uint32_t offset = 14 + 64 + static_cast<std::uint32_t>(palette.size());
    Bytes out = BmpStart(offset, static_cast<std::uint32_t>(rows.size()), 64, width, height, bits);
    Append(out, Le(compression, 4));
    // Zero-fills the header from the end of the compression field up to its 64 bytes, before the
    // palette and rows are added.
    out.resize(14 + 64, 0);
    Append(out, palette);
    Append(out, rows);
    return out;
}

void PutImage(const std::string& name, const Bytes& bytes) {
    PAL::RgbaImage image;
    // A seed is kept only if the decoder accepts it under the same texture limits the harness
    // presumably uses; otherwise the program exits with 1.
    if (!PAL::DecodeImage(bytes.data(), bytes.size(), PAL::kTextureImageLimits, image)) Broken(name);
    Put("image_decode", name, bytes.data(), bytes.size());
}

// A file the decoder refuses, for the reason given.
void PutRefusedImage(const std::string& name, const Bytes& bytes, const char* why) {
    // Both conditions are checked: the decoder must refuse the file, and its failure description
    // must contain `why`. A file refused for some other reason also ends the program with 1.
    PAL::RgbaImage image;
    if (PAL::DecodeImage(bytes.data(), bytes.size(), PAL::kTextureImageLimits, image) ||
        PAL::DescribeImageFailure(bytes.data(), bytes.size(), PAL::kTextureImageLimits).find(why) == std::string::npos)
        Broken(name);
    Put("image_decode", name, bytes.data(), bytes.size());
}

void ImageSeeds() {
    const Bytes rgba = Pixels(8, 6, true);
    Bytes png, jpg, bmp;
    // The 8 × 6 RGBA pixels go through three stb writers. The JPEG writer has no alpha channel, so
    // its seed is named rgb.jpg.
    stbi_write_png_to_func(&AppendTo, &png, 8, 6, 4, rgba.data(), 8 * 4);
    stbi_write_jpg_to_func(&AppendTo, &jpg, 8, 6, 4, rgba.data(), 90);
    stbi_write_bmp_to_func(&AppendTo, &bmp, 8, 6, 4, rgba.data());
    PutImage("rgba.png", png);
    PutImage("rgb.jpg", jpg);
    PutImage("rgba.bmp", bmp);
    Bytes rgb;
    // Drops every fourth byte, the alpha, leaving 8 × 6 × 3 = 144 bytes of RGB.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3) rgb.push_back(rgba[i]);
    Bytes bmp24;
    stbi_write_bmp_to_func(&AppendTo, &bmp24, 8, 6, 3, rgb.data());
    PutImage("rgb.bmp", bmp24);
    // PNG_FORMAT_GRAY reads one byte per pixel, so only the first 48 bytes of the RGB buffer
    // become the grey image. The grey JPEG below does the same.
    const Bytes grey = PngWithLibpng(8, 6, PNG_FORMAT_GRAY, rgb.data());
    PutImage("grey.png", grey);
    std::vector<std::uint16_t> wide(8 * 6 * 4);
    // i * 1361 wraps modulo 65536 in the cast, spreading the 192 samples over the 16-bit range.
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint16_t>(i * 1361);
    const Bytes png16 = PngWithLibpng(8, 6, PNG_FORMAT_LINEAR_RGB_ALPHA, wide.data());
    PutImage("rgba16.png", png16);
    Bytes greyJpg;
    stbi_write_jpg_to_func(&AppendTo, &greyJpg, 8, 6, 1, rgb.data(), 50);
    PutImage("grey.jpg", greyJpg);
    // Widths 13, 7 and 5 each leave padding at the end of every row for their bit depth.
    const Bytes indexed1 = IndexedBmp(13, 3, 1), indexed4 = IndexedBmp(7, 5, 4), indexed8 = IndexedBmp(5, 4, 8);
    PutImage("indexed1.bmp", indexed1);
    PutImage("indexed4.bmp", indexed4);
    PutImage("indexed8.bmp", indexed8);
    const Bytes fields = BitfieldBmp(5, 3);
    PutImage("bitfields565.bmp", fields);
    PutImage("rgba16-interlaced.png", InterlacedPng16(7, 9));
    PutImage("progressive-444.jpg", JpegWithLibjpeg(19, 11, 3, true, 1));
    PutImage("progressive-420.jpg", JpegWithLibjpeg(19, 11, 3, true, 2));
    PutImage("rgba16-interlaced-chunk-first.png", InterlacedPng16(7, 9, "edIt"));
    // 64 scans must decode, while the 65-scan seed below must be refused with its scan count in
    // the reason. Together they sit on both sides of the decoder's scan limit.
    PutImage("grey-64-scans.jpg", GreyJpegOfScans(64));
    Bytes os2Palette;
    for (int i = 0; i < 16; ++i) Append(os2Palette, {static_cast<unsigned char>(i * 16), 0x40, 0xC0, 0});
    // Width 5 at 4 bits is two and a half bytes, so each of the three 4-byte rows ends in padding.
    // Compression 0 means uncompressed rows.
    PutImage("os2-indexed4.bmp", Os2Bmp(5, 3, 4, 0, os2Palette, {0x01, 0x23, 0x40, 0, 0x45, 0x67, 0x80, 0,
                                                                 0x89, 0xAB, 0xC0, 0}));

    // Kinds it does not read, and BMP headers that point to the wrong place.
    PutRefusedImage("cmyk.jpg", JpegWithLibjpeg(9, 5, 4, false, 1), "CMYK JPEG");
    // A lossless JPEG of 2 x 2 grey pixels: frame, Huffman table, one scan.
    Bytes lossless = {0xFF, 0xD8, 0xFF, 0xC3, 0, 11, 8, 0, 2, 0, 2, 1, 1, 0x11, 0, 0xFF, 0xC4, 0, 20, 0, 1};
    lossless.resize(lossless.size() + 15, 0);
    Append(lossless, {0, 0xFF, 0xDA, 0, 8, 1, 1, 0, 1, 0, 0, 0x0F, 0xFF, 0xD9});
    PutRefusedImage("lossless.jpg", lossless, "lossless JPEG");
    Bytes rle8 = IndexedBmp(4, 2, 8);
    // Cuts the file back to its headers and 256-entry palette, dropping the 4 × 2 pixel rows. The
    // 8 run-length bytes appended next take their place, so the size field written by BmpStart
    // still matches.
    rle8.resize(14 + 40 + 4 * 256);
    rle8[30] = 1;  // run-length coded: four of index 1, end of row, four of 2, end
    Append(rle8, {4, 1, 0, 0, 4, 2, 0, 1});
    PutRefusedImage("rle8.bmp", rle8, "RLE-compressed BMP");
    Bytes offsetInPalette = indexed4;
    // Lowers the low byte of the pixel offset by 4. For the 4-bit file, the offset 14 + 40 + 64 =
    // 118 becomes 114, which lies inside the palette.
    offsetInPalette[10] -= 4;
    PutRefusedImage("offset-in-palette.bmp", offsetInPalette, "inside its headers or palette");
    Bytes oddHeader = IndexedBmp(40, 3, 8);
    // Sets the low byte of the info-header size from 40 to 215, a size no header kind uses.
    oddHeader[14] = 215;
    PutRefusedImage("header-size-215.bmp", oddHeader, "of no known kind");
    PutRefusedImage("grey-65-scans.jpg", GreyJpegOfScans(65), "of 65 scans");
    // Huffman 1D rows: a white run of 4 (1011), an end of line (000000000001).
    PutRefusedImage("os2-huffman1d.bmp", Os2Bmp(4, 2, 1, 3, {0, 0, 0, 0, 255, 255, 255, 0}, {0xB0, 0x01, 0xB0, 0x01}),
                    "OS/2 BMP of Huffman 1D");
    // RLE24 rows: a run of four of one colour, end of row, of another, end.
    PutRefusedImage("os2-rle24.bmp", Os2Bmp(4, 2, 24, 4, {}, {4, 10, 20, 30, 0, 0, 4, 40, 50, 60, 0, 1}),
                    "OS/2 BMP of RLE24");
}

// An icon file around the given images (PNG or BMP bytes as stored).
Bytes Icon(const std::vector<std::pair<int, Bytes>>& images) {
    // Header of three 2-byte fields: 0, 1, then the image count. One 16-byte directory entry per
    // image follows.
    Bytes out;
    Append(out, Le(0, 2));
    Append(out, Le(1, 2));
    Append(out, Le(static_cast<std::uint32_t>(images.size()), 2));
    // The first image starts after the header and all directory entries. With two images it starts
    // at 6 + 32 = 38, and each later one starts where the previous one ends.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const auto& [side, bytes] : images) {
        // A side of 256 or more is stored as 0 in both the width and height bytes.
        out.push_back(static_cast<unsigned char>(side >= 256 ? 0 : side));
        out.push_back(static_cast<unsigned char>(side >= 256 ? 0 : side));
        Append(out, {0, 0});
        // Every entry declares 1 plane and 32 bits, whatever the image bytes hold.
        Append(out, Le(1, 2));
        Append(out, Le(32, 2));
        Append(out, Le(static_cast<std::uint32_t>(bytes.size()), 4));
        Append(out, Le(offset, 4));
        offset += static_cast<std::uint32_t>(bytes.size());
    }
    for (const auto& image : images) Append(out, image.second);
    return out;
}

// The bitmap form icons store: a 40-byte header whose height counts the
// colour rows and the mask rows, BGRA rows bottom-up, then the 1-bit mask.
Bytes IconBitmap(int side) {
    Bytes out;
    Append(out, Le(40, 4));
    Append(out, Le(side, 4));
    // The height counts colour rows plus mask rows, so a side of 8 gives 16.
    Append(out, Le(2 * side, 4));
    Append(out, Le(1, 2));
    Append(out, Le(32, 2));
    for (int i = 0; i < 6; ++i) Append(out, Le(0, 4));
    // Alpha alternates between 0 and 255 from pixel to pixel.
    for (int i = 0; i < side * side; ++i) Append(out, {static_cast<unsigned char>(i), 0x40, 0x80, static_cast<unsigned char>(i % 2 ? 255 : 0)});
    // Mask rows are padded to four bytes. A side of 8 gives 4 bytes a row and 32 mask bytes, so
    // IconBitmap(8) is 40 + 256 + 32 = 328 bytes.
    const int maskStride = ((side + 31) / 32) * 4;
    for (int i = 0; i < maskStride * side; ++i) out.push_back(static_cast<unsigned char>(i % 2 ? 0xAA : 0x00));
    return out;
}

void IconSeeds() {
    const Bytes rgba = Pixels(16, 16, true);
    Bytes png;
    stbi_write_png_to_func(&AppendTo, &png, 16, 16, 4, rgba.data(), 16 * 4);
    const Bytes both = Icon({{8, IconBitmap(8)}, {16, png}});
    PAL::IconImage image;
    // The decoder must choose the 16-pixel PNG entry over the 8-pixel bitmap; any other width
    // counts as broken.
    if (!PAL::DecodeIcon(both.data(), both.size(), &image) || image.width != 16) Broken("bitmap-and-png.ico");
    Put("icon", "bitmap-and-png.ico", both.data(), both.size());
    const Bytes bitmap = Icon({{4, IconBitmap(4)}});
    if (!PAL::DecodeIcon(bitmap.data(), bitmap.size(), &image) || image.width != 4) Broken("bitmap.ico");
    Put("icon", "bitmap.ico", bitmap.data(), bitmap.size());
}

void RawSurfaceSeeds() {
    for (const auto& [name, width, height] : {std::tuple{"small.raw", 3, 2}, std::tuple{"line.raw", 17, 1}}) {
        Bytes out;
        // A header of four little-endian words: 1, width, height, and width * 4, matching the four
        // bytes per pixel of the data that follows.
        Append(out, Le(1, 4));
        Append(out, Le(width, 4));
        Append(out, Le(height, 4));
        Append(out, Le(width * 4, 4));
        for (int i = 0; i < width * height * 4; ++i) out.push_back(static_cast<unsigned char>(i * 19));
        Put("raw_surface", name, out.data(), out.size());
    }
    // A lone zero word with no size fields or pixels.
    const Bytes header = Le(0, 4);
    Put("raw_surface", "header-only.raw", header.data(), header.size());
}

// A back-end the recorder sets key by key.
class RecordingBackend : public PAL::InputBackend {
public:
    // Copies the whole 256-entry table that the recorder sets, so a key reads as held only while
    // its byte is non-zero.
    void ReadKeyState(std::uint8_t out[256]) override { std::memcpy(out, held, 256); }
    bool IsToggled(int) override { return false; }
    void GetCursorScreen(int& x, int& y) override {
        x = cursorX;
        y = cursorY;
    }
    void SetCursorScreen(void*, int, int) override {}
    // Indices outside 0 to 2 read as not held instead of indexing past the array.
    bool IsButtonHeld(int button) override { return button >= 0 && button < 3 && buttons[button]; }
    void ShowCursor(bool) override {}
    bool IsCursorShown() override { return true; }
    // Fails for a null window and otherwise reports a fixed rectangle. This is why the mouse is
    // given a window handle below.
    bool GetClientRect(void* window, PAL::ClientRect& rect) override {
        if (!window) return false;
        rect = PAL::ClientRect{100, 200, 640, 480};
        return true;
    }
    std::uint8_t held[256] = {};
    bool buttons[3] = {};
    int cursorX = 0, cursorY = 0;
};

void PutRecord(Bytes& out, const Input::KeyRecord& r) { Append(out, {r.pressed, r.triggered, r.heldBefore, r.down, r.up}); }

// Replays recorded from the devices' own change lists and network states,
// in the harness's operation format.
void InputSeeds() {
    RecordingBackend backend;
    // The devices created below read through this back-end, so it must be set before they are
    // made. It is cleared only after their scope has closed.
    PAL::SetInputBackend(&backend);
    int window = 0;
    {
        Core::SmartPointer<Input::Keyboard> keyboard = Input::CreateKeyboard();
        Core::SmartPointer<Input::Mouse> mouse = Input::CreateMouse();
        mouse->SetWindowHandle(&window);
        keyboard->CancelResetWait();
        Bytes replay;
        // Each frame holds a key code, then cursor x and y. Key 0x41 is held for two frames, 0x10
        // for one, and none in the last.
        const int frames[][3] = {{0x41, 150, 250}, {0x41, 160, 260}, {0x10, 700, 300}, {0, 90, 190}};
        for (const auto& frame : frames) {
            std::memset(backend.held, 0, sizeof backend.held);
            if (frame[0]) backend.held[frame[0]] = 1;
            backend.cursorX = frame[1];
            backend.cursorY = frame[2];
            // The first button is held when x > 155. With x values of 150, 160, 700 and 90, it
            // goes down in the second frame, stays down in the third and is released in the
            // fourth.
            backend.buttons[0] = frame[1] > 155;
            keyboard->Update();
            mouse->Update();
            Input::KeyCodeList codes;
            Input::KeyRecordList records;
            keyboard->GetChanges(codes, records);
            // Operation 0 carries the keyboard's one-byte code count and codes, then a one-byte
            // record count and five bytes per record. Counts above 255 would wrap in these casts.
            replay.push_back(0);
            replay.push_back(static_cast<unsigned char>(codes.size()));
            Append(replay, codes);
            replay.push_back(static_cast<unsigned char>(records.size()));
            for (const auto& record : records) PutRecord(replay, record);
            Input::MouseChangeState state;
            Input::ButtonList buttons;
            Input::ButtonRecordList buttonRecords;
            mouse->GetChanges(state, buttons, buttonRecords);
            // Operation 1 carries the mouse's previous position, moved flag, current position,
            // buttons and button records. Positions are written as 4-byte little-endian words and
            // counts as single bytes.
            replay.push_back(1);
            Append(replay, Le(static_cast<std::uint32_t>(state.previousX), 4));
            Append(replay, Le(static_cast<std::uint32_t>(state.previousY), 4));
            replay.push_back(state.moved);
            Append(replay, Le(static_cast<std::uint32_t>(state.currentX), 4));
            Append(replay, Le(static_cast<std::uint32_t>(state.currentY), 4));
            replay.push_back(static_cast<unsigned char>(buttons.size()));
            Append(replay, buttons);
            replay.push_back(static_cast<unsigned char>(buttonRecords.size()));
            for (const auto& record : buttonRecords) PutRecord(replay, record);
            // Every frame ends with operation byte 4.
            replay.push_back(4);
        }
        Put("input_replay", "recorded-changes.bin", replay.data(), replay.size());

        // What the devices send to network peers.
        backend.held[0x20] = 1;
        // The third button and the key table entry set just before are changed after the recorded
        // frames, so the network states below differ from the last frame.
        backend.buttons[2] = true;
        keyboard->Update();
        mouse->Update();
        Bytes remote;
        const void* state = nullptr;
        std::uint32_t size = 0;
        keyboard->GetNetworkState(state, size);
        remote.push_back(2);
        // The keyboard state's size is written in two bytes, while the mouse's below gets one, so
        // a mouse state over 255 bytes would have its size truncated.
        Append(remote, Le(size, 2));
        remote.insert(remote.end(), static_cast<const unsigned char*>(state), static_cast<const unsigned char*>(state) + size);
        mouse->GetNetworkState(state, size);
        remote.push_back(3);
        remote.push_back(static_cast<unsigned char>(size));
        remote.insert(remote.end(), static_cast<const unsigned char*>(state), static_cast<const unsigned char*>(state) + size);
        Append(remote, {4, 5, 4, 6, 4});
        Put("input_replay", "remote-states.bin", remote.data(), remote.size());
    }
    // Clears the global back-end before `backend`, a local, goes out of scope.
    PAL::SetInputBackend(nullptr);
}

void ScriptSeeds() {
    const std::pair<const char*, const char*> scripts[] = {
        {"segment.lua",
         "local a = segment:GetLength and segment:GetLength() or 0\n"
         "function Update() local p = CreatePoint(1, 2) return p end\n"},
        {"tables.lua",
         "local t = {}\nfor i = 1, 10 do t[i] = string.rep('x', i) end\n"
         "function OnCreate() return table.concat(t, ',') end\n"
         "local v = CreateVector(1, 2, 3)\nlocal c = CreateColor(1, 0, 0, 1)\n"},
        {"errors.lua",
         "local ok = pcall(function() error('boom') end)\n"
         "function OnDestroy() return math.sqrt(-1) end\nreturn segment.nothing\n"},
    };
    // The script text is written without its terminating zero byte.
    for (const auto& [name, text] : scripts) Put("lua_script", name, text, std::strlen(text));
}

// Script values of network records, written as "SaveNetworkData" writes
// them: every tag, and the point, vector and colour tables.
void ScriptValueSeeds() {
    // Values are produced by running each snippet on the master state, and the returned values are
    // then written as network records.
    lua_State* L = Script::GetMasterState();
    const std::pair<const char*, const char*> seeds[] = {
        {"simple.bin", "return true, 2.5, 'ab'"},
        {"every-tag.bin", "return nil, false, -1e300, 'a\\0b', {className = 'Other'}, function() end, coroutine.create(function() end)"},
        {"values.bin", "return CreatePoint(1, 2), CreateVector(-3, 0.5), CreateColor(0.25, 0.5, 0.75, 1)"},
    };
    for (const auto& [name, code] : seeds) {
        // Clears the stack so the snippet's returned values start at index 1, where
        // WriteScriptValues begins reading.
        lua_settop(L, 0);
        if (luaL_dostring(L, code) != 0) Broken(name);
        Core::MemoryFile file;
        // A result of zero or less counts as a failure; that includes a snippet that returns
        // nothing.
        if (Kivo::ScriptBinding::WriteScriptValues(L, 1, file) <= 0) Broken(name);
        Put("kivo_script_values", name, file.GetData(), file.GetSize());
    }
    // Leaves the master state's stack empty once the last seed is written.
    lua_settop(L, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FUZZ_FOLDER FONT_METRICS_FILE\n", argv[0]);
        return 2;
    }
    // Put builds every seed path from this global, so it must be set before any seed function
    // runs.
    corpusRoot = fs::path(argv[1]) / "corpus";
    ObjectStreamSeeds();
    SceneStreamSeeds();
    // Only the font seeds need the second argument. The seed functions before it have already
    // written their files when a bad font path ends the run.
    FontSeeds(argv[2]);
    ImageSeeds();
    IconSeeds();
    RawSurfaceSeeds();
    InputSeeds();
    ScriptSeeds();
    ScriptValueSeeds();
    return 0;
}
