/*
 * Streams a Color as r, g, b, a; a failed read leaves the target unchanged.
 */
#include "Math_Color.h"

#include "Core_File.h"

namespace Math {

Core::File& operator<<(Core::File& file, const Color& c) { return file << c.r << c.g << c.b << c.a; }

Core::File& operator>>(Core::File& file, Color& color) {
    Color read;
    file >> read.r >> read.g >> read.b >> read.a;
    if (!file.HasFailed()) color = read;
    return file;
}

}  // namespace Math
