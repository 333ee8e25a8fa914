/*
 * Builds, saves and loads the collision shapes of an actor tree: an actor lists animations, an
 * animation lists frames, and each frame owns heap-allocated line segments, circles and hot spots.
 * Each Add call stores the shape as given in the NoFlip slot and fills the HVFlip, HFlip and VFlip
 * slots with mirrored copies or with the same value. Save writes the tree depth first, and Load
 * reads it back in the same order, checking each count against the bytes left before it allocates.
 * Neither an actor nor an animation deletes what it lists; DeleteAnimations and
 * DestroyCollisionActor free a whole tree, frames before their animation.
 */
#include "Collision_Actor.h"

#include "Core_File.h"

namespace Collision2D {

// The frame is the only owner of its shapes, so they are freed here, while the frame itself is
// freed by DeleteAnimations or whoever holds it.
CollisionFrame::~CollisionFrame() {
    Core::ForgetScriptHandles(this);
    DeleteShapes();
}

// The lists are cleared as well as freed, so after Load's failure path the frame is empty and the
// destructor will not free the same shapes twice.
void CollisionFrame::DeleteShapes() {
    for (DynamicCollisionLineSegment* s : lineSegments) delete s;
    for (DynamicCollisionCircle* c : circles) delete c;
    for (DynamicCollisionHotSpot* h : hotSpots) delete h;
    lineSegments.clear();
    circles.clear();
    hotSpots.clear();
}

int CollisionFrame::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "CollisionFrame"); }

// A mirrored axis negates both of its edges and exchanges them, so the lesser edge still comes
// first: left -4 and right 10 become left -10 and right 4 under HFlip.
void CollisionFrame::SetBoundingRectangle(const KivRect& r, bool flip) {
    boundingRectangles[kNoFlip] = r;
    if (!flip) {
        boundingRectangles[kHVFlip] = boundingRectangles[kHFlip] = boundingRectangles[kVFlip] = r;
        return;
    }
    boundingRectangles[kHVFlip] = KivRect(-r.bottom, -r.right, -r.left, -r.top);
    boundingRectangles[kHFlip] = KivRect(r.top, -r.right, -r.left, r.bottom);
    boundingRectangles[kVFlip] = KivRect(-r.bottom, r.left, r.right, -r.top);
}

void CollisionFrame::AddLineSegment(const Math::Point2D& a, const Math::Point2D& b, std::int32_t userId, bool flip) {
    auto* s = new DynamicCollisionLineSegment();
    s->userId = userId;
    s->lineSegments[kNoFlip] = Math::LineSegment2D(a, b);
    if (flip) {
        // Turning through both axes keeps the orientation, so the end points
        // stay in order and the segment's front keeps facing out. A single
        // mirror reverses the orientation: exchanging the end points restores
        // the front.
        s->lineSegments[kHVFlip] = Math::LineSegment2D(-a.x, -a.y, -b.x, -b.y);
        s->lineSegments[kHFlip] = Math::LineSegment2D(-b.x, b.y, -a.x, a.y);
        s->lineSegments[kVFlip] = Math::LineSegment2D(b.x, -b.y, a.x, -a.y);
    } else {
        s->lineSegments[kHVFlip] = s->lineSegments[kHFlip] = s->lineSegments[kVFlip] = s->lineSegments[kNoFlip];
    }
    lineSegments.push_back(s);
}

void CollisionFrame::AddCircle(const Math::Point2D& c, float radius, std::int32_t userId, bool flip) {
    auto* circle = new DynamicCollisionCircle();
    circle->userId = userId;
    circle->circles[kNoFlip] = Math::Circle2D(c, radius);
    if (flip) {
        // A circle has no orientation, so mirroring only negates the centre on the flipped axes
        // and keeps the radius.
        circle->circles[kHVFlip] = Math::Circle2D({-c.x, -c.y}, radius);
        circle->circles[kHFlip] = Math::Circle2D({-c.x, c.y}, radius);
        circle->circles[kVFlip] = Math::Circle2D({c.x, -c.y}, radius);
    } else {
        circle->circles[kHVFlip] = circle->circles[kHFlip] = circle->circles[kVFlip] = circle->circles[kNoFlip];
    }
    circles.push_back(circle);
}

void CollisionFrame::AddHotSpot(const Math::Point2D& p, bool flip) {
    auto* h = new DynamicCollisionHotSpot();
    h->hotSpots[kNoFlip] = p;
    if (flip) {
        h->hotSpots[kHVFlip] = {-p.x, -p.y};
        h->hotSpots[kHFlip] = {-p.x, p.y};
        h->hotSpots[kVFlip] = {p.x, -p.y};
    } else {
        h->hotSpots[kHVFlip] = h->hotSpots[kHFlip] = h->hotSpots[kVFlip] = p;
    }
    hotSpots.push_back(h);
}

void CollisionFrame::Save(Core::File& file) const {
    for (const KivRect& r : boundingRectangles) r.Save(file);
    // Each list is preceded by its count as an i32, and Load reads the lists back through
    // ReadShapeCount in this same order: segments, circles, hot spots.
    file << static_cast<std::int32_t>(lineSegments.size());
    for (const auto* s : lineSegments) s->Save(file);
    file << static_cast<std::int32_t>(circles.size());
    for (const auto* c : circles) c->Save(file);
    file << static_cast<std::int32_t>(hotSpots.size());
    for (const auto* h : hotSpots) h->Save(file);
}

namespace {
// A count of 0 or less means none; a positive count must fit in the stream.
bool ReadShapeCount(Core::File& file, std::int32_t& count, std::uint32_t shapeBytes) {
    std::int32_t v = 0;
    file >> v;
    if (file.HasFailed()) return false;
    if (v <= 0) {
        count = 0;
        return true;
    }
    // Widened to 64 bits so a large count cannot overflow the product: 1000 shapes of 68 bytes
    // need 68000 bytes left in the file, or the file is failed before anything is allocated.
    if (static_cast<std::uint64_t>(v) * shapeBytes > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    count = v;
    return true;
}

template <typename Shape>
bool LoadShapes(Core::File& file, PoolVector<Shape*>& list, std::uint32_t shapeBytes) {
    std::int32_t count = 0;
    if (!ReadShapeCount(file, count, shapeBytes)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        auto* shape = new Shape();
        // Listed before it is read, so a shape whose Load fails is still in the list and is freed
        // by the caller's cleanup.
        list.push_back(shape);
        if (!shape->Load(file)) return false;
    }
    return true;
}
}  // namespace

bool CollisionFrame::Load(Core::File& file) {
    for (KivRect& r : boundingRectangles) r.Load(file);
    // The rectangle reads are checked only through the file's failed flag; if any shape list
    // fails, every list is freed, including those already complete.
    if (file.HasFailed() || !LoadShapes(file, lineSegments, 68) || !LoadShapes(file, circles, 52) ||
        !LoadShapes(file, hotSpots, 32)) {
        DeleteShapes();
        return false;
    }
    return true;
}

CollisionAnimation::~CollisionAnimation() { Core::ForgetScriptHandles(this); }

int CollisionAnimation::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "CollisionAnimation");
}

void CollisionAnimation::AddCollisionFrame(CollisionFrame* frame) { AddCollisionListItem(frames, frame); }

CollisionFrame* CollisionAnimation::GetFrame(std::int32_t index) const {
    // A negative index is rejected before the cast, which would otherwise turn it into a huge
    // size_t.
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size()) return nullptr;
    return frames[static_cast<std::size_t>(index)];
}

CollisionActor::~CollisionActor() { Core::ForgetScriptHandles(this); }

int CollisionActor::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "CollisionActor"); }

void CollisionActor::AddCollisionAnimation(CollisionAnimation* animation) {
    AddCollisionListItem(animations, animation);
}

CollisionAnimation* CollisionActor::GetAnimation(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= animations.size()) return nullptr;
    return animations[static_cast<std::size_t>(index)];
}

CollisionFrame* CollisionActor::GetFrame(std::int32_t animation, std::int32_t frame) const {
    const CollisionAnimation* a = GetAnimation(animation);
    return a ? a->GetFrame(frame) : nullptr;
}

void CollisionActor::Save(Core::File& file) const {
    file << static_cast<std::int32_t>(animations.size());
    for (const CollisionAnimation* a : animations) {
        // No record of its own is written for an animation; Load rebuilds each one from just this
        // frame count.
        file << static_cast<std::int32_t>(a->frames.size());
        for (const CollisionFrame* f : a->frames) f->Save(file);
    }
}

namespace {
void DeleteAnimations(PoolVector<CollisionAnimation*>& animations) {
    for (CollisionAnimation* a : animations) {
        // Frames are freed here because an animation's destructor does not free them; clearing the
        // list leaves the actor with no dangling pointers.
        for (CollisionFrame* f : a->frames) delete f;
        delete a;
    }
    animations.clear();
}
}  // namespace

bool CollisionActor::Load(Core::File& file) {
    std::int32_t count = 0;
    // Each animation takes at least its 4-byte frame count, and each frame at least its 64 bytes
    // of rectangles plus three 4-byte list counts, hence 64 + 12.
    bool ok = ReadShapeCount(file, count, 4);
    for (std::int32_t i = 0; ok && i < count; ++i) {
        auto* animation = new CollisionAnimation();
        // The animation and each frame join the tree before their reads, so DeleteAnimations
        // reaches whatever a failed read leaves half built.
        AddCollisionListItem(animations, animation);
        std::int32_t frames = 0;
        ok = ReadShapeCount(file, frames, 64 + 12);
        for (std::int32_t j = 0; ok && j < frames; ++j) {
            auto* frame = new CollisionFrame();
            AddCollisionListItem(animation->frames, frame);
            ok = frame->Load(file);
        }
    }
    if (!ok) DeleteAnimations(animations);
    return ok;
}

void DestroyCollisionActor(CollisionActor* actor) {
    // A null actor is ignored.
    if (!actor) return;
    DeleteAnimations(actor->animations);
    delete actor;
}

}  // namespace Collision2D
