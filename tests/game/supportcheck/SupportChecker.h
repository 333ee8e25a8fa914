#pragma once
// The support checker: does everything in a built level that ought to stand
// on something stand on something? For Game tests of whole levels (the real
// factory, the actor data and the installed static-collision files), after
// at least one step so that every collision object has placed its shapes.
//
//   std::vector<SupportCheck::Entry> entries = SupportCheck::CheckSupports(*game.Level()->GetLayer(1u));
//   EXPECT_EQ(SupportCheck::Failures(entries), "") << SupportCheck::Describe(entries);
//
//   auto rests = SupportCheck::RunAndCheckRest([&] { game.Step(); },
//                                              {{"player", -27.0f}, {"box01", 180.0f, "tile02"}});
//   EXPECT_EQ(SupportCheck::Failures(rests), "");
//
// What should rest: the player, devices, machines, exits, boxes and energy
// sources (by class), the story machine and the triggers that stand on floors
// (by name: "storyTrigger", "jumpTrigger", "actionTrigger"), plus any names a
// test adds (Options::extraNames), less those it skips.
//
// A support is an up-facing edge (its front normal points up by more than
// 60 degrees from the horizontal) of the layer's static segments or of the
// current world shapes of another collision object of the layer (a tile as it
// stands now, whatever pose and frame the content gave it). It is looked for
// under the middle half of the bottom of the object's bounding rectangle:
// the highest edge there between `below` units under that bottom and `above`
// units over it (pictures often sink into the floor they stand on by a few
// units; the player's rectangle reaches 2 units below its feet). The gap is
// the bottom minus the edge's height: above 0 the object hovers, below 0 it
// sinks in.

#include "Collision_KivRect.h"

#include <functional>
#include <string>
#include <vector>

namespace Kivo {
class GameObject;
class Layer;
}  // namespace Kivo

namespace SupportCheck {

struct Options {
    float below = 10.0f;
    float above = 8.0f;
    std::vector<std::string> extraNames;
    std::vector<std::string> skipNames;
    // The layer searched by RunAndCheckRest (the play layer).
    unsigned layer = 1;
};

struct Support {
    bool found = false;
    float top = 0.0f;  // the edge's height under the object
    std::string by;    // "static", or the name of the object whose shapes carry it
};

struct Entry {
    std::string name;
    std::string className;
    bool placed = false;        // it has a bounding rectangle (a collision object or an actor)
    Collision2D::KivRect rect;  // world bounding rectangle
    Support support;
    float gap = 0.0f;
    bool ok = false;
};

// Whether the object is one that should rest on something.
bool ShouldRest(const Kivo::GameObject& object, const Options& options = {});

// The object's world bounding rectangle: its collision object's current one,
// or, without a collision object, its actor frame's rectangle at its
// position. False when it has neither.
bool WorldRectangle(const Kivo::GameObject& object, Collision2D::KivRect& rect);

// The support under `rect` in `layer`, ignoring the shapes of `self`.
Support FindSupport(const Kivo::Layer& layer, const Collision2D::KivRect& rect, const Kivo::GameObject* self,
                    const Options& options = {});

// Every object of `layer` that should rest, in the layer's order, with its
// support and gap.
std::vector<Entry> CheckSupports(const Kivo::Layer& layer, const Options& options = {});

// One line per entry: name, class, bottom, support, gap, verdict.
std::string Describe(const std::vector<Entry>& entries);
// The lines of the entries that failed; "" when none did.
std::string Failures(const std::vector<Entry>& entries);

// ---- resting after a run

struct Expectation {
    std::string name;
    float y;                    // where the object's position should settle
    std::string by = "static";  // what it should rest on
    float tolerance = 1.0f;
};

struct Rest {
    std::string name;
    bool present = false;
    float y = 0.0f;                       // at the end
    float lowest = 0.0f, highest = 0.0f;  // over the last kSettleFrames frames
    Support support;
    bool ok = false;
    std::string problem;
};

constexpr int kSettleFrames = 15;

// Runs `frames` frames through `step` (one frame per call, with no key
// held), following the y of every expected object (found by name in the
// current level each frame), then checks each: present; settled within
// `tolerance` of its y (a small jitter is expected, not stillness); steady
// over the last kSettleFrames frames (its y spread within the tolerance: not
// falling); and resting on the expected support.
std::vector<Rest> RunAndCheckRest(const std::function<void()>& step, const std::vector<Expectation>& expected,
                                  int frames = 60, const Options& options = {});

// One line per failed rest; "" when every one passed.
std::string Failures(const std::vector<Rest>& rests);

}  // namespace SupportCheck
