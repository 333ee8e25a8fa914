// Kivo::Layer: static collision shapes and the static-collision file reader.
//
// The file is authored by hand and shipped with the game, so it is read as
// outside input: in the "C" locale whatever the process's locale, every
// extraction checked, only complete records added, a negative count read as
// none, and the first fault (a missing file, a short or malformed record, a
// shape the collision engine refuses) ends the read with a message. Counts
// need no cap of their own: each record is read before it is added, so a
// count beyond what the file holds stops at its end, and one beyond the
// band's room stops at the first refusal.

#include "Kivo_Layer.h"

#include "Collision_Engine.h"
#include "Collision_Shapes.h"
#include "Kivo_Game.h"
#include "PAL_NativePath.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <locale>
#include <string>

namespace Kivo {

namespace {

// One static shape into the layer at (0, 0): its id, or 0 after deleting a
// shape the engine refused.
template <typename Shape>
std::uint32_t AddShape(Collision2D::CollisionEngine& engine, int layer, Shape* shape, std::uint8_t z,
                       std::int32_t userId) {
    shape->SetZCollision(z);
    shape->SetUserId(userId);
    const std::uint32_t id = engine.AddObject(shape, layer, Math::Point2D(0.0f, 0.0f));
    if (id == 0) delete shape;
    return id;
}

// A segment of no length or a circle of no area is not a shape: it is
// refused here, before the engine (which treats it as a caller's bug) sees it.
std::uint32_t AddSegment(Collision2D::CollisionEngine& engine, int layer, const Math::Point2D& a,
                         const Math::Point2D& b, std::uint8_t z, std::int32_t userId) {
    const Math::LineSegment2D segment(a, b);
    if (!Collision2D::IsUsableLineSegment(segment)) return 0;
    auto* shape = new Collision2D::StaticCollisionLineSegment();
    shape->SetLineSegment(segment);
    return AddShape(engine, layer, shape, z, userId);
}

std::uint32_t AddCircle(Collision2D::CollisionEngine& engine, int layer, const Math::Point2D& center, float radius,
                        std::uint8_t z, std::int32_t userId) {
    const Math::Circle2D circle(center, radius);
    if (!Collision2D::IsUsableCircle(circle)) return 0;
    auto* shape = new Collision2D::StaticCollisionCircle();
    shape->SetCircle(circle);
    return AddShape(engine, layer, shape, z, userId);
}

class Reader {
public:
    Reader(std::istream& in, const char* source) : in_(in), source_(source ? source : "") {}

    // The label word and the count; a negative count is none.
    bool Head(const char* what, long long& count) {
        std::string label;
        if (!(in_ >> label) || !(in_ >> count)) return Fail(what, "no heading and count");
        if (count < 0) count = 0;
        return true;
    }

    // `n` decimal numbers with one separator after each, then z and the id.
    bool Record(float* values, int n, std::uint8_t& z, std::int32_t& id) {
        for (int i = 0; i < n; ++i)
            if (!Number(values[i]) || !Separator()) return false;
        float zValue = 0.0f;
        if (!Number(zValue) || !Separator()) return false;
        // Truncated toward zero; the low byte is the Z value (-1 is 255).
        if (!(std::fabs(zValue) < 2147483648.0f)) return false;
        z = static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(zValue)) & 0xFFu);
        return static_cast<bool>(in_ >> id);
    }

    bool Fail(const char* what, const char* why) {
        std::fprintf(stderr, "Static collision file %s: %s %s; reading stops.\n", source_, what, why);
        return false;
    }

private:
    bool Number(float& value) { return (in_ >> value) && std::isfinite(value); }
    bool Separator() {
        char separator = 0;
        return static_cast<bool>(in_ >> separator);
    }

    std::istream& in_;
    const char* source_;
};

}  // namespace

std::uint32_t Layer::AddStaticLineSegment(const Math::Point2D& a, const Math::Point2D& b, std::uint8_t z,
                                          std::int32_t userId) {
    const bool usable = Collision2D::IsUsableLineSegment(Math::LineSegment2D(a, b));
    assert(usable);
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    return engine && usable ? AddSegment(*engine, collisionLayer_, a, b, z, userId) : 0;
}

std::uint32_t Layer::AddStaticCircle(const Math::Point2D& center, float radius, std::uint8_t z, std::int32_t userId) {
    const bool valid = Collision2D::IsUsableCircle(Math::Circle2D(center, radius));
    assert(valid);
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    return engine && valid ? AddCircle(*engine, collisionLayer_, center, radius, z, userId) : 0;
}

bool Layer::ReadInformation_StaticCollision(const Core::String& path) {
    // Opened, and named in messages, by its native path.
    const std::string native = PAL::NativePath(path.ToStdString());
    std::ifstream in(native, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Static collision file %s: cannot be opened; no shapes added.\n", native.c_str());
        return false;
    }
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    if (!engine) {
        std::fprintf(stderr, "Static collision file %s: no collision engine; no shapes added.\n", native.c_str());
        return false;
    }
    return ReadStaticCollision(in, *engine, collisionLayer_, native.c_str());
}

bool Layer::ReadStaticCollision(std::istream& in, Collision2D::CollisionEngine& engine, int layer,
                                const char* source) {
    in.imbue(std::locale::classic());
    Reader reader(in, source);
    long long count = 0;
    if (!reader.Head("segments", count)) return false;
    for (long long i = 0; i < count; ++i) {
        float v[4];
        std::uint8_t z = 0;
        std::int32_t id = 0;
        if (!reader.Record(v, 4, z, id)) return reader.Fail("segment record", "is short or malformed");
        if (AddSegment(engine, layer, {v[0], v[1]}, {v[2], v[3]}, z, id) == 0)
            return reader.Fail("segment", "was refused by the collision layer");
    }
    if (!reader.Head("circles", count)) return false;
    for (long long i = 0; i < count; ++i) {
        float v[3];
        std::uint8_t z = 0;
        std::int32_t id = 0;
        if (!reader.Record(v, 3, z, id)) return reader.Fail("circle record", "is short or malformed");
        if (AddCircle(engine, layer, {v[0], v[1]}, v[2], z, id) == 0)
            return reader.Fail("circle", "was refused by the collision layer");
    }
    return true;
}

}  // namespace Kivo
