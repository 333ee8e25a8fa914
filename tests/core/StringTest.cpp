// Core::String: the path helpers, concatenation and the stream form.

#include "Core_MemoryFile.h"
#include "Core_String.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Core::String;

// Empty suffixes match any text, the empty text included, and matching is case sensitive. A suffix
// longer than the text never matches: "png" against ".png" compares a three-character text with a
// four-character suffix and gives false.
TEST(String, EndsWith) {
    struct Case {
        const char* text;
        const char* suffix;
        bool expected;
    };
    const Case cases[] = {
        {"image.png", ".png", true},  {"png", ".png", false}, {".png", ".png", true},
        {"image.png", "", true},      {"", "", true},         {"", "a", false},
        {"image.PNG", ".png", false}, {"a.pngx", ".png", false},
    };
    // Each failure message names the text and the suffix, so the failing row of the table can be
    // found.
    for (const Case& c : cases) EXPECT_EQ(String(c.text).EndsWith(c.suffix), c.expected) << c.text << " / " << c.suffix;
}

// A range that does not lie wholly inside the string is not clipped; the string is left as it was.
// For example, index 4 with count 3 would reach index 7 of a six-character string, so nothing is
// erased. A zero or negative count, a negative index and an index at or past the end also change
// nothing.
TEST(String, EraseRange) {
    struct Case {
        const char* text;
        int index;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 1, 2, "adef"}, {"abcdef", 0, 6, ""},       {"abcdef", 4, 2, "abcd"},
        {"abcdef", 4, 3, "abcdef"},  // runs past the end
        {"abcdef", 6, 1, "abcdef"},  // index at the end
        {"abcdef", 9, 1, "abcdef"},  {"abcdef", 2, 0, "abcdef"}, {"abcdef", 2, -1, "abcdef"},
        {"abcdef", -1, 2, "abcdef"}, {"", 0, 1, ""},
    };
    for (const Case& c : cases) {
        String text(c.text);
        text.EraseRange(c.index, c.count);
        EXPECT_EQ(text, c.expected) << c.text << " " << c.index << "+" << c.count;
    }
}

// An index at or past the end gives an empty string rather than failing, and so does a negative
// index.
TEST(String, SubstringFrom) {
    struct Case {
        const char* text;
        int index;
        const char* expected;
    };
    const Case cases[] = {{"abcdef", 0, "abcdef"}, {"abcdef", 2, "cdef"}, {"abcdef", 5, "f"},
                          {"abcdef", 6, ""},       {"abcdef", 60, ""},    {"", 0, ""},
                          {"abc", -1, ""}};
    for (const Case& c : cases) EXPECT_EQ(String(c.text).SubstringFrom(c.index), c.expected) << c.text << " " << c.index;
}

// Both '\\' and '/' count as separators, and whichever comes last wins, in either order of mixing.
// A path that ends in a separator has an empty file name.
TEST(String, GetFileName) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Game\\Resources\\Fonts\\title.fbf", "title.fbf"},
        {"title.fbf", "title.fbf"},
        {"Resources/Sounds/step.ogg", "step.ogg"},
        {"Resources\\Mixed/inner\\last.txt", "last.txt"},
        {"Resources\\Mixed\\inner/last.txt", "last.txt"},
        {"Folder\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Core::GetFileName(c.path), c.expected) << c.path;
}

TEST(String, ConcatenationComparisonAndKeys) {
    const String base("Resources");
    // One chain mixes String, C strings, a single char and std::string operands.
    const String path = base + "\\" + String("Levels") + '\\' + std::string("one.lvl");
    EXPECT_EQ(path, "Resources\\Levels\\one.lvl");
    String grown("a");
    grown += "b";
    grown += String("c");
    EXPECT_EQ(grown, String("abc"));
    EXPECT_NE(grown, "abd");
    EXPECT_TRUE(String("abc") < String("abd"));
    EXPECT_TRUE(grown == std::string("abc"));
    EXPECT_EQ(grown.ToStdString(), "abc");
    EXPECT_EQ(String(std::string("xyz")).size(), 3u);
    // A null pointer builds an empty string instead of being read.
    EXPECT_EQ(String(nullptr), "");
    const String longer(200, 'x');  // beyond the small-string buffer: pool storage
    // Two 200-character strings join to 400, so the pooled storage is sized from both lengths.
    EXPECT_EQ((longer + longer).size(), 400u);

    // std::map orders keys with String's operator<, so "a" comes first even though "b" was
    // inserted first.
    std::map<String, int> keyed{{"b", 2}, {"a", 1}};
    EXPECT_EQ(keyed.begin()->first, "a");
    EXPECT_EQ(keyed.at("b"), 2);
    // std::unordered_set needs a std::hash specialization for String.
    std::unordered_set<String> hashed{"x", "y"};
    EXPECT_EQ(hashed.count("x"), 1u);
}

// Copies the bytes written so far, so the test can compare the whole stream form as one vector.
std::vector<unsigned char> Bytes(const Core::MemoryFile& file) {
    return std::vector<unsigned char>(file.GetData(), file.GetData() + file.GetSize());
}

TEST(StringStream, WrittenFormAndRoundTrip) {
    Core::MemoryFile out;
    // The written form is a four-byte little-endian length followed by the raw bytes, with no
    // terminator. "ab" becomes 2,0,0,0,'a','b' and the empty string becomes four zero bytes. The
    // embedded zero is written too, with a length of 3.
    out << String("ab") << String() << "cd" << String(std::string("x\0y", 3));
    const std::vector<unsigned char> expected = {2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 2, 0, 0,
                                                 0, 'c', 'd', 3, 0, 0, 0, 'x', 0, 'y'};
    EXPECT_EQ(Bytes(out), expected);

    Core::MemoryFile in(out.GetData(), out.GetSize());
    // The second target starts as "not empty" to show that loading overwrites it.
    String a, empty("not empty"), c, cut;
    in >> a >> empty >> c >> cut;
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(a, "ab");
    EXPECT_EQ(empty, "");  // a saved empty string loads empty
    EXPECT_EQ(c, "cd");
    EXPECT_EQ(cut, "x");  // cut at the zero byte, all three bytes consumed
    // Nothing is left to read, so the loader consumed the 'y' after the zero byte as well.
    EXPECT_EQ(in.GetRemaining(), 0u);
}

// In every row the length either claims more bytes than remain or cannot be read in full:
// 0xFFFFFFFF with one byte after it, 3 with two bytes, a two-byte length field, and an empty
// buffer.
TEST(StringStream, BadLengthsFailAndLeaveTheTarget) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"length 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"length one past the end", {3, 0, 0, 0, 'a', 'b'}},
        {"short length", {1, 0}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        Core::MemoryFile in(c.bytes);
        String target("kept");
        in >> target;
        EXPECT_TRUE(in.HasFailed()) << c.name;
        EXPECT_EQ(target, "kept") << c.name;
        // Sticky: later reads change nothing either.
        std::uint32_t value = 7;
        in >> value;
        // The failed state carries over, so this well-formed-looking read leaves 7 in place.
        EXPECT_EQ(value, 7u) << c.name;
    }
}

}  // namespace
