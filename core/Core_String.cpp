/*
 * Implements String's helpers and its stream form: erase and substring that check their int
 * indices against the size, concatenation with a single reservation, file-name extraction, and a
 * length-prefixed read that checks the length against the bytes remaining before it allocates.
 */
#include "Core_String.h"

#include "Core_File.h"

#include <cstring>
#include <limits>

namespace Core {

bool String::EndsWith(std::string_view suffix) const noexcept {
    return suffix.size() <= size() && View().substr(size() - suffix.size()) == suffix;
}

void String::EraseRange(int index, int count) {
    if (empty() || count <= 0 || index < 0) return;
    const std::size_t start = static_cast<std::size_t>(index);
    const std::size_t length = static_cast<std::size_t>(count);
    // Written as length > size() - start so that index + count cannot overflow; with size 5, index
    // 3 and count 3, the range is rejected because 3 > 2.
    if (start >= size() || length > size() - start) return;
    erase(start, length);
}

String String::SubstringFrom(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= size()) return String();
    return String(data() + index, size() - static_cast<std::size_t>(index));
}

String Concatenate(std::string_view a, std::string_view b) {
    String result;
    result.reserve(a.size() + b.size());
    result.append(a.data(), a.size());
    result.append(b.data(), b.size());
    return result;
}

String GetFileName(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos) return String(path);
    return String(path.substr(separator + 1));
}

File& operator<<(File& file, const String& text) {
    return WriteString(file, text.data(), text.size());
}

File& operator>>(File& file, String& text) {
    std::uint32_t length = 0;
    file >> length;
    if (file.HasFailed()) return file;
    if (length == 0) {
        text.clear();
        return file;
    }
    // Never allocate more than the stream can still supply.
    if (length > file.GetRemaining()) {
        file.SetFailed();
        return file;
    }
    String buffer(length, '\0');
    file.Read(buffer.data(), length);
    if (file.HasFailed()) return file;
    // Cuts at the first zero byte: the bytes "ab\0cd" give "ab", though all five bytes were
    // consumed.
    buffer.resize(std::strlen(buffer.c_str()));
    // The target is swapped in only after a successful read, so it stays unchanged when the read
    // fails.
    text.swap(buffer);
    return file;
}

}  // namespace Core
