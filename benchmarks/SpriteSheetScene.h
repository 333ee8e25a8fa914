// The sprite-sheet scene shared by bench_SpriteSheet and its peer program:
// the window, the sheet, and every sprite's motion (a fixed random seed and
// fixed steps, so both draw the same frames).

#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace SpriteSheetScene {

constexpr int kWidth = 1280;
constexpr int kHeight = 768;
constexpr int kCell = 64;
constexpr int kColumns = 8;
constexpr int kRows = 4;
constexpr int kWarmUp = 10;
constexpr float kStep = 1.0f / 60.0f;
// Seconds a cell of the animation shows.
constexpr float kCellTime = 0.08f;

// A 512 x 256 sheet of 8 x 4 cells: in each cell a round sprite whose colour
// follows the row and whose notch turns with the column, on transparent
// ground, so the corners must blend away. Rows top first.
inline std::vector<std::uint8_t> MakeSheet() {
    const int width = kCell * kColumns, height = kCell * kRows;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int row = y / kCell, column = x / kCell;
            const float dx = static_cast<float>(x % kCell) - 31.5f, dy = static_cast<float>(y % kCell) - 31.5f;
            const float r = std::hypot(dx, dy);
            const float angle = std::atan2(dy, dx) + 3.14159265f;
            const float notch = static_cast<float>(column) * 6.2831853f / kColumns;
            const bool inNotch = std::fabs(angle - notch) < 0.35f && r > 12.0f;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
            p[0] = static_cast<std::uint8_t>(80 + 170 * (row & 1));
            p[1] = static_cast<std::uint8_t>(80 + 170 * ((row >> 1) & 1));
            p[2] = static_cast<std::uint8_t>(r < 16.0f ? 255 : 120);
            p[3] = static_cast<std::uint8_t>(r < 30.0f && !inNotch ? 255 : (r < 31.5f ? 128 : 0));
        }
    return pixels;
}

// A sprite's centre (window centre at 0, y up), velocity, angle and spin
// (degrees, counter-clockwise).
struct Motion {
    float x, y, vx, vy, angle, spin;
    void Step() {
        x += vx * kStep;
        y += vy * kStep;
        if (std::fabs(x) > kWidth / 2) vx = -vx;
        if (std::fabs(y) > kHeight / 2) vy = -vy;
        angle += spin * kStep;
    }
};

inline std::vector<Motion> MakeMotions(int count) {
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> x(-kWidth / 2.0f, kWidth / 2.0f), y(-kHeight / 2.0f, kHeight / 2.0f),
        speed(-120.0f, 120.0f), spin(-180.0f, 180.0f), angle(0.0f, 360.0f);
    std::vector<Motion> motions;
    for (int i = 0; i < count; ++i)
        motions.push_back({x(random), y(random), speed(random), speed(random), angle(random), spin(random)});
    return motions;
}

}  // namespace SpriteSheetScene
