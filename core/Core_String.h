#pragma once
// Core::String: the engine's byte string. 8-bit characters, no encoding
// assumed; storage comes from the size-class pool. It is a std::basic_string
// over Core::PoolAllocator with the engine's path helpers added, so every
// standard string operation is available; results of the inherited operations
// that return the base type convert back implicitly.
//
// Stream form (operator<< / operator>> with Core::File): a u32 byte length n,
// then the n bytes, no terminator. Reading a length of 0 clears the target;
// a read that fails (short stream, length beyond what remains) leaves the
// target as it was and fails the file. Text after an embedded zero byte is
// dropped on reading, but all n bytes are consumed.

#include "Core_MemoryPool.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Core {

class File;

using StringBase = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;

class String : public StringBase {
public:
    String() noexcept = default;
    String(const char* text) : StringBase(text ? text : "") {}
    String(const char* text, size_type length) : StringBase(text, length) {}
    String(size_type count, char c) : StringBase(count, c) {}
    String(std::string_view text) : StringBase(text.data(), text.size()) {}
    String(const std::string& text) : StringBase(text.data(), text.size()) {}
    String(const StringBase& text) : StringBase(text) {}
    String(StringBase&& text) noexcept : StringBase(std::move(text)) {}
    String(const String&) = default;
    String(String&&) noexcept = default;
    String& operator=(const String&) = default;
    String& operator=(String&&) noexcept = default;
    String& operator=(const char* text) {
        assign(text ? text : "");
        return *this;
    }

    std::string ToStdString() const { return std::string(data(), size()); }
    std::string_view View() const noexcept { return std::string_view(data(), size()); }

    // True when the string ends with `suffix`; an empty suffix always matches,
    // a suffix longer than the string never does.
    bool EndsWith(std::string_view suffix) const noexcept;
    // Removes `count` characters from `index`. Unchanged when the string is
    // empty, count is not positive, index is at or past the end, or
    // index + count runs past the end.
    void EraseRange(int index, int count);
    // The characters from `index` to the end; empty when index is past the
    // last character (or negative).
    String SubstringFrom(int index) const;
};

// Concatenation with storage for both lengths reserved first.
String Concatenate(std::string_view a, std::string_view b);
inline String operator+(const String& a, const String& b) { return Concatenate(a.View(), b.View()); }
inline String operator+(const String& a, const char* b) { return Concatenate(a.View(), b ? b : ""); }
inline String operator+(const char* a, const String& b) { return Concatenate(a ? a : "", b.View()); }
inline String operator+(const String& a, const std::string& b) { return Concatenate(a.View(), b); }
inline String operator+(const std::string& a, const String& b) { return Concatenate(a, b.View()); }
inline String operator+(const String& a, char b) { return Concatenate(a.View(), std::string_view(&b, 1)); }
inline String operator+(char a, const String& b) { return Concatenate(std::string_view(&a, 1), b.View()); }

inline bool operator==(const String& a, const std::string& b) noexcept { return a.View() == std::string_view(b); }
// A null pointer compares as the empty string, as String(const char*) takes it.
inline bool operator==(const String& a, const char* b) noexcept { return a.View() == std::string_view(b ? b : ""); }

// The part of `path` after the last separator ('\\', and '/' too), or the
// whole path when it has none.
String GetFileName(std::string_view path);

File& operator<<(File& file, const String& text);
File& operator>>(File& file, String& text);

}  // namespace Core

template <>
struct std::hash<Core::String> {
    std::size_t operator()(const Core::String& text) const noexcept {
        return std::hash<std::string_view>()(text.View());
    }
};
