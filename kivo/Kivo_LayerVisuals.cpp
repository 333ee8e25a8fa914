// The layer's visuals of its static collision shapes.

#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"
#include "Kivo_Circle.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"

namespace Kivo {

namespace {

// Visual k shows the static shape numbered k + 1 (the collision layer
// numbers them from 1); an empty slot keeps its place with no visual.
template <typename Make>
void AddMissing(Layer::ObjectList& visuals, std::int32_t numbers, Make make) {
    // Only the slots past the current size are made. For example, with 2 visuals and `numbers` 5,
    // shapes 3 and 4 fill slots 2 and 3, and calling again makes nothing new.
    for (auto number = static_cast<std::int32_t>(visuals.size()) + 1; number < numbers; ++number)
        visuals.push_back(make(number));
}

}  // namespace

void Layer::SetVisibleCollisionData(bool visible) {
    collisionDataVisible_ = visible;
    // Hiding destroys each visual and empties both lists, so the next show rebuilds them from the
    // collision layer.
    if (!visible) {
        for (auto* list : {&circleVisuals_, &lineVisuals_}) {
            for (const auto& visual : *list)
                if (visual) visual->Destroy();
            list->clear();
        }
        return;
    }
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    // With no engine, or no collision layer for collisionLayer_, the flag stays set but no visuals
    // are made.
    const Collision2D::CollisionLayer* collision = engine ? engine->GetLayer(collisionLayer_) : nullptr;
    if (!collision) return;
    // Each new visual gets the current collision colour and joins this layer; the list keeps it by
    // smart pointer.
    const auto show = [this](GameObject* visual) {
        visual->SetVisible(true);
        visual->SetModulationColor(collisionDataColor_);
        AddGameObject(visual);
        return Core::SmartPointer<GameObject>(visual);
    };
    AddMissing(circleVisuals_, collision->GetCirclesNumber(), [&](std::int32_t number) {
        const Collision2D::StaticCollisionCircle* shape = collision->GetStaticCircle(number);
        const Math::Circle2D* circle = shape ? shape->GetCircle() : nullptr;
        // A missing or unusable shape gives an empty pointer, which holds the slot so later shapes
        // keep their numbers.
        if (!circle || !Collision2D::IsUsableCircle(*circle)) return Core::SmartPointer<GameObject>();
        auto* visual = ENGINE_NEW Circle(circle->GetRadius());
        visual->SetPosition(circle->GetCenter());
        return show(visual);
    });
    AddMissing(lineVisuals_, collision->GetLineSegmentsNumber(), [&](std::int32_t number) {
        const Collision2D::StaticCollisionLineSegment* shape = collision->GetStaticLineSegment(number);
        const Math::LineSegment2D* segment = shape ? shape->GetLineSegment() : nullptr;
        if (!segment || !Collision2D::IsUsableLineSegment(*segment)) return Core::SmartPointer<GameObject>();
        return show(ENGINE_NEW Line(segment->GetPointA(), segment->GetPointB()));
    });
}

void Layer::SetCollisionDataColor(const Math::Color& color) {
    collisionDataColor_ = color;
    // Only existing visuals are recoloured, and empty slots are skipped; visuals made later take
    // the stored colour through `show`.
    for (const auto* list : {&circleVisuals_, &lineVisuals_})
        for (const auto& visual : *list)
            if (visual) visual->SetModulationColor(color);
}

void Layer::SetLayerPartitionColor(const Math::Color& color) {
    // No partition visuals are made, so there is nothing to colour.
    partitionColor_ = color;
}

}  // namespace Kivo
