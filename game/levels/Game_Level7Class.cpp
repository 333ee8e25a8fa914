/*
 * Drives the two circuits of level 7 from collision tests made each frame. Each entry of kChains
 * names its source, its four paths and, through member pointers, the two flags it owns, so one
 * UpdateChain serves both chains. Update reads the flags for the exit, steps chain 1 and then
 * chain 2, and in a restart frame rewrites the wiring and clears the flags.
 */
#include "Game_Level7Class.h"

#include "Game_EnergyPathClass.h"
#include "Game_EnergySourceClass.h"
#include "Game_ExitClass.h"
#include "Game_LevelSteps.h"
#include "Game_MyGame.h"
#include "Kivo_CollisionQuery.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level7Class, "Level7Class")

namespace {

// `object` touched an object called `name` in the last collision step: by
// their shapes, or by their bounding rectangles.
bool Touches(const Kivo::GameObject& object, const char* name, bool shapes) {
    return object.GetCollisionQuery().IsCollidedWithSprite(Core::String(name), shapes);
}

}  // namespace

// Update steps the chains in this order; each entry's member pointers must name that chain's own
// pair of flags.
const Level7Class::Chain Level7Class::kChains[2] = {
    {"energysource01", {"energypath01", "energypath02", "energypath03", "energypath04"}, &Level7Class::source1Hit,
     &Level7Class::chain1Closed},
    {"energysource02", {"energypath21", "energypath22", "energypath23", "energypath24"}, &Level7Class::source2Hit,
     &Level7Class::chain2Closed},
};

Level7Class::Level7Class() = default;

void Level7Class::OnStart() { ResetScript(); }

// Clears only the level's flags; the powered flags already set on sources and paths are not
// touched here.
void Level7Class::ResetScript() {
    WriteTileWiring(kWiring);
    chain1Closed = chain2Closed = false;
    source1Hit = source2Hit = false;
    exitOpen = false;
}

void Level7Class::Update(float) {
    exitOpen = chain1Closed && chain2Closed;
    if (ExitClass* exit = FindLevelObject<ExitClass>("exit")) exit->enabled = exitOpen;
    for (const Chain& chain : kChains) UpdateChain(chain);
    if (IsRestartFrame()) ResetScript();
    LevelSteps::RestartWhenPlayerBelow(kFallLimitY);
}

void Level7Class::UpdateChain(const Chain& chain) {
    bool& sourceHit = this->*chain.sourceHit;
    // Until the source is hit, only the bullet is tested, and the frame of the hit returns before
    // any path is looked at.
    if (!sourceHit) {
        EnergySourceClass* source = FindLevelObject<EnergySourceClass>(chain.source);
        if (source && Touches(*source, "bulletA", true)) {
            source->powered = true;
            sourceHit = true;
        }
        return;
    }
    EnergyPathClass* path[4];
    for (int i = 0; i < 4; ++i) path[i] = FindLevelObject<EnergyPathClass>(chain.paths[i]);
    // When the first path does not touch its source, paths two to four and the closed flag keep
    // their values from the last frame that got further.
    if (!path[0] || !Touches(*path[0], chain.source, false)) return;
    path[0]->powered = true;
    if (!path[1] || !path[2]) return;
    bool& closed = this->*chain.closed;
    if (Touches(*path[1], chain.paths[0], false)) {
        path[1]->powered = true;
        path[2]->powered = true;
        // Without a fourth path, closed keeps its previous value.
        if (path[3]) {
            closed = Touches(*path[3], chain.paths[2], false);
            path[3]->powered = closed;
        }
    } else {
        path[1]->powered = false;
        path[2]->powered = false;
        if (path[3]) path[3]->powered = false;
        closed = false;
    }
}
