#pragma once
// Field forms shared by the framework's records. Saved poses, colours and
// sizes never hold NaN or infinity (the setters refuse them), so a stream
// that does is corrupt: reading one fails the file.

#include "Core_File.h"
#include "Math_Color.h"
#include "Math_Point2D.h"

#include <cmath>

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

}  // namespace Kivo::Records
