/*
 * Checks that the objects of a Kivo layer which ought to stand on something have an up-facing edge
 * under them. CheckSupports picks objects with ShouldRest, gets each one's world rectangle from
 * WorldRectangle, and asks FindSupport for a support. FindSupport hands every static segment and
 * every other dynamic object's current segments to Offer, which keeps the highest acceptable edge.
 * RunAndCheckRest instead steps the game, records each expected object's y on every frame, and
 * then judges its motion, final height and support in that order. Describe and the two Failures
 * overloads turn the results into one text line per object.
 */
#include "SupportChecker.h"

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"
#include "Core_String.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"
#include "Math_LineSegment2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace SupportCheck {

namespace {

// Matched exactly against the object's class name, and only after both option lists and the fixed
// names have been tried.
constexpr const char* kRestingClasses[] = {"PlayerClass", "DeviceClass", "MachineClass",
                                           "ExitClass",   "BoxClass",    "EnergySourceClass"};
// These names rest whatever their class.
constexpr const char* kRestingNames[] = {"storyTrigger", "jumpTrigger", "actionTrigger"};
// An edge carries when its front normal's y is at least this (60 degrees
// from the horizontal).
constexpr float kUpFacing = 0.5f;

// A plain linear search; an empty list never matches.
bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Null when there is no game or no collision engine; FindSupport treats a null layer as "no
// support found".
Collision2D::CollisionLayer* CollisionLayerOf(const Kivo::Layer& layer) {
    Kivo::Game* game = Kivo::Game::GetGame();
    Collision2D::CollisionEngine* engine = game ? game->GetCollisionEngine() : nullptr;
    return engine ? engine->GetLayer(layer.GetLayerCollision()) : nullptr;
}

// Offers the segment as a support of the span [left, right] whose bottom is
// `bottom`: the highest point of its part over the span.
void Offer(const Math::LineSegment2D& segment, float left, float right, float bottom, const Options& options,
           const std::string& by, Support& best) {
    // Only segments whose front normal (-dy, dx)/length has a y of at least kUpFacing are kept, so
    // an edge must run left to right (dx > 0). For example, (0,0)-(10,10) gives 0.707 and is kept,
    // while (0,0)-(5,10) gives 0.447 and is refused. A zero or NaN length fails the first test.
    const Math::Point2D a = segment.GetPointA(), b = segment.GetPointB();
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f) || dx / length < kUpFacing) return;  // the front normal is (-dy, dx) / length
    // This clips the segment's x range to the span; when they do not overlap, from ends up greater
    // than to.
    const float from = std::max(left, a.x), to = std::min(right, b.x);
    if (from > to) return;
    // Height of the line at x. dx cannot be zero here because dx/length >= 0.5.
    const auto at = [&](float x) { return a.y + dy * (x - a.x) / dx; };
    // On a straight edge the highest point over an interval is at one of its ends, so the larger
    // of the two end heights is the top.
    const float top = std::max(at(from), at(to));
    // With bottom 20, below 10 and above 8, only tops in [10, 28] are accepted.
    if (top < bottom - options.below || top > bottom + options.above) return;
    // Ties keep the earlier offer, so a static edge wins over a dynamic one at the same height,
    // because statics are offered first.
    if (!best.found || top > best.top) best = {true, top, by};
}

// snprintf truncates anything longer than the 64-byte buffer.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// A passing line reads like "box01 (BoxClass) bottom 180.00: on static at 179.50, gap 0.50; ok".
// Unplaced and unsupported entries always end in FAIL.
std::string Line(const Entry& e) {
    if (!e.placed) return e.name + " (" + e.className + "): no bounding rectangle; FAIL";
    std::string line = e.name + " (" + e.className + ") bottom " + Format("%.2f", e.rect.bottom) + ": ";
    if (!e.support.found) return line + "no support within reach; FAIL";
    return line + "on " + e.support.by + " at " + Format("%.2f", e.support.top) + ", gap " + Format("%.2f", e.gap) +
           (e.ok ? "; ok" : "; FAIL");
}

}  // namespace

// skipNames is checked first, so a name that is both skipped and added is skipped.
bool ShouldRest(const Kivo::GameObject& object, const Options& options) {
    const std::string name = object.GetName().ToStdString();
    if (Listed(options.skipNames, name)) return false;
    if (Listed(options.extraNames, name)) return true;
    for (const char* n : kRestingNames)
        if (name == n) return true;
    const std::string className = object.GetClassName();
    for (const char* c : kRestingClasses)
        if (className == c) return true;
    return false;
}

// The collision object's current rectangle is preferred. Otherwise rectangle 0 of the sprite's
// current actor frame is shifted by the position. For example, position (100, 50) with local left
// -8, right 8, top 30, bottom 0 gives left 92, right 108, top 80, bottom 50.
bool WorldRectangle(const Kivo::GameObject& object, Collision2D::KivRect& rect) {
    if (const Collision2D::DynamicObject* collision = object.GetCollisionObject()) {
        rect = collision->GetCurrentBoundingRectangle();
        return true;
    }
    const auto* sprite = dynamic_cast<const Kivo::Sprite*>(&object);
    Kivo::Game* game = Kivo::Game::GetGame();
    if (!sprite || !game) return false;
    const auto& actors = game->GetCollisionAssets();
    const std::int32_t index = sprite->GetCollisionActorIndex();
    // An index that is negative or past the end of the collision assets, or a null asset entry,
    // gives false.
    if (index < 0 || static_cast<std::size_t>(index) >= actors.size() || !actors[static_cast<std::size_t>(index)])
        return false;
    const Collision2D::CollisionFrame* frame = actors[static_cast<std::size_t>(index)]->GetFrame(
        sprite->GetCurrentAnimationIndex(), sprite->GetCurrentFrameIndex());
    if (!frame) return false;
    const Collision2D::KivRect& local = frame->GetBoundingRectangle(0);
    const float x = object.GetPositionX(), y = object.GetPositionY();
    rect = Collision2D::KivRect(y + local.top, x + local.left, x + local.right, y + local.bottom);
    return true;
}

Support FindSupport(const Kivo::Layer& layer, const Collision2D::KivRect& rect, const Kivo::GameObject* self,
                    const Options& options) {
    Support best;
    Collision2D::CollisionLayer* collision = CollisionLayerOf(layer);
    if (!collision) return best;
    // The search span is the middle half of the bottom. A rectangle from 100 to 140 gives a
    // quarter of 10 and a span of [110, 130], so edges under the corners alone do not count.
    const float quarter = (rect.right - rect.left) / 4.0f;
    const float left = rect.left + quarter, right = rect.right - quarter;
    for (std::int32_t i = 0; i <= collision->GetLineSegmentsNumber(); ++i)
        if (const auto* s = collision->GetStaticLineSegment(i))
            Offer(*s->GetLineSegment(), left, right, rect.bottom, options, "static", best);
    // The object's own collision object is skipped so it cannot stand on its own shapes. With a
    // null self nothing is excluded.
    const Collision2D::DynamicObject* own = self ? self->GetCollisionObject() : nullptr;
    for (std::int32_t i = 0; i < collision->GetDynamicObjectsCapacity(); ++i) {
        const Collision2D::DynamicObject* other = collision->GetDynamicObject(i);
        if (!other || other == own) continue;
        const auto* owner = dynamic_cast<const Kivo::GameObject*>(other->GetOwner());
        // Names the owning game object so that a test can compare it with Expectation::by.
        const std::string by = owner ? owner->GetName().ToStdString() : "an unowned object";
        const auto& segments = other->GetCurrentLineSegments();
        // Only the first GetFrameLineSegmentCount segments are offered, capped at the vector's
        // size; a negative count becomes 0.
        const std::size_t count =
            std::min(segments.size(), static_cast<std::size_t>(std::max(0, other->GetFrameLineSegmentCount())));
        for (std::size_t k = 0; k < count; ++k) Offer(segments[k], left, right, rect.bottom, options, by, best);
    }
    return best;
}

// An entry's ok follows support.found alone; the gap is reported but never judged. Unplaced
// entries keep ok false.
std::vector<Entry> CheckSupports(const Kivo::Layer& layer, const Options& options) {
    std::vector<Entry> entries;
    Kivo::Layer::ObjectList objects;
    layer.GetGameObjects(objects);
    for (const auto& object : objects) {
        if (!ShouldRest(*object, options)) continue;
        Entry entry;
        entry.name = object->GetName().ToStdString();
        entry.className = object->GetClassName();
        entry.placed = WorldRectangle(*object, entry.rect);
        if (entry.placed) {
            entry.support = FindSupport(layer, entry.rect, object.Get(), options);
            // Bottom 180 over a top of 179.5 gives a gap of 0.5: the object hovers half a unit.
            entry.gap = entry.support.found ? entry.rect.bottom - entry.support.top : 0.0f;
            entry.ok = entry.support.found;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string Describe(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& e : entries) text += Line(e) + "\n";
    return text;
}

std::string Failures(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& e : entries)
        if (!e.ok) text += Line(e) + "\n";
    return text;
}

std::vector<Rest> RunAndCheckRest(const std::function<void()>& step, const std::vector<Expectation>& expected,
                                  int frames, const Options& options) {
    std::vector<std::vector<float>> heights(expected.size());
    for (int frame = 0; frame < frames; ++frame) {
        // Objects are looked up by name again after each step. A frame in which one is missing
        // records no height, and that later makes it count as absent.
        step();
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (const auto* object = Kivo::FindObject<Kivo::GameObject>(Core::String(expected[i].name.c_str())))
                heights[i].push_back(object->GetPositionY());
    }
    std::vector<Rest> rests;
    Kivo::Game* game = Kivo::Game::GetGame();
    Kivo::Level* level = game ? game->GetCurrentLevel() : nullptr;
    // An options.layer out of range, or no current level, leaves the layer null. Every present
    // object then gets "no support under it" unless an earlier check already failed.
    const Kivo::Layer* layer =
        level && options.layer < level->GetLayersCount() ? level->GetLayer(options.layer) : nullptr;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expectation& e = expected[i];
        Rest rest;
        rest.name = e.name;
        const auto* object = Kivo::FindObject<Kivo::GameObject>(Core::String(e.name.c_str()));
        const std::vector<float>& ys = heights[i];
        // Presence needs a height from every frame; frames <= 0 marks every object absent.
        rest.present = object && static_cast<int>(ys.size()) == frames && frames > 0;
        if (!rest.present) {
            rest.problem = "not in the level for the whole run";
            rests.push_back(std::move(rest));
            continue;
        }
        rest.y = ys.back();
        // With 60 frames, the settle window holds the heights of frames 45 to 59.
        const auto settle = ys.end() - std::min<std::ptrdiff_t>(kSettleFrames, static_cast<std::ptrdiff_t>(ys.size()));
        const auto [lowest, highest] = std::minmax_element(settle, ys.end());
        rest.lowest = *lowest;
        rest.highest = *highest;
        Collision2D::KivRect rect;
        if (layer && WorldRectangle(*object, rect)) rest.support = FindSupport(*layer, rect, object, options);
        // The checks run in order and only the first failure is kept. For example, with tolerance
        // 1 and y spanning 26.5 to 27.8, the spread of 1.3 reports "still moving" before position
        // is checked.
        if (rest.highest - rest.lowest > e.tolerance)
            rest.problem = "still moving: y from " + Format("%.2f", rest.lowest) + " to " +
                           Format("%.2f", rest.highest) + " over the last frames";
        else if (std::fabs(rest.y - e.y) > e.tolerance)
            rest.problem = "settled at y " + Format("%.2f", rest.y) + ", not " + Format("%.2f", e.y);
        else if (!rest.support.found)
            rest.problem = "no support under it";
        else if (rest.support.by != e.by)
            rest.problem = "rests on " + rest.support.by + ", not " + e.by;
        // ok holds exactly when no check set a problem.
        rest.ok = rest.problem.empty();
        rests.push_back(std::move(rest));
    }
    return rests;
}

std::string Failures(const std::vector<Rest>& rests) {
    std::string text;
    for (const Rest& r : rests)
        if (!r.ok) text += r.name + ": " + r.problem + "\n";
    return text;
}

}  // namespace SupportCheck
