#pragma once
// Field forms shared by the framework's records. Saved poses, colours and
// sizes never hold NaN or infinity (the setters refuse them), so a stream
// that does is corrupt: reading one fails the file.

#include "Core_File.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Math_Color.h"
#include "Math_Point2D.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace Kivo::Records {

inline void ReadFinite(Core::File& file, float& value) {
    float read = 0.0f;
    file >> read;
    if (file.HasFailed()) return;
    if (!std::isfinite(read)) {
        file.SetFailed();
        return;
    }
    value = read;
}

inline void ReadPoint(Core::File& file, Math::Point2D& point) {
    ReadFinite(file, point.x);
    ReadFinite(file, point.y);
}

inline void WritePoint(Core::File& file, const Math::Point2D& point) { file << point.x << point.y; }

inline void ReadColor(Core::File& file, Math::Color& color) {
    ReadFinite(file, color.r);
    ReadFinite(file, color.g);
    ReadFinite(file, color.b);
    ReadFinite(file, color.a);
}

inline void WriteColor(Core::File& file, const Math::Color& color) { file << color.r << color.g << color.b << color.a; }

// A byte flag that must be 0 or 1.
inline void ReadFlag(Core::File& file, bool& flag) {
    std::uint8_t byte = 0;
    file >> byte;
    if (file.HasFailed()) return;
    if (byte > 1) {
        file.SetFailed();
        return;
    }
    flag = byte != 0;
}

// One folder or file name that stays where it is put: no separator, neither
// "." nor "..".
inline bool IsPlainName(const Core::String& name) {
    const std::string_view text = name.View();
    return text.find_first_of("\\/") == std::string_view::npos && text != "." && text != "..";
}

// A u32 count, then a reference to each object.
template <typename T>
void WriteObjectList(Core::File& file, const std::vector<Core::SmartPointer<T>>& list) {
    file << static_cast<std::uint32_t>(list.size());
    for (const auto& object : list) file << object;
}

// A u32 count, then that many references to T objects, appended to `list`.
// A null reference, or with `unique` a repeated one, fails the file.
template <typename T>
void ReadObjectList(Core::File& file, std::vector<Core::SmartPointer<T>>& list, bool unique) {
    std::uint32_t count = 0;
    Core::ReadCount(file, count, 1);
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) {
        T* object = nullptr;
        file >> object;
        if (file.HasFailed()) return;
        if (!object || (unique && std::find(list.begin(), list.end(), object) != list.end())) {
            file.SetFailed();
            return;
        }
        list.emplace_back(object);
    }
}

}  // namespace Kivo::Records
