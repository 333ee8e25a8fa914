/*
 * Kivo::Sprite keeps its Engine::Sprite as a child of the game object's scene node, and almost
 * every animation call goes straight to that engine sprite, answering 0, false or empty when there
 * is none. Update takes the engine sprite's current animation, frame and flips and hands them to
 * the collision object found through the collision id. It then moves the debug Lines and Circles
 * onto that object's shapes, reusing the entries it made before. Save and Load write and read the
 * same field order, and Load applies nothing until the whole record has been read. Contact
 * partners are saved as owner ids and resolved back into object pointers after the collision
 * engine has been loaded.
 */
#include "Kivo_Sprite.h"

#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Core_File.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_Records.h"
#include "Kivo_Viewport.h"

#include <algorithm>
#include <cassert>
#include <cmath>

CORE_IMPLEMENT_CLASS(Kivo::Sprite, "Kivo::Sprite")

namespace Kivo {

namespace {

constexpr float kDebugDepth = 0.1f;

// Both coordinates must be finite. Shapes that fail this test get no debug object, so nothing is
// placed at a NaN or infinite point.
bool Finite(const Math::Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Calls Destroy on each non-null entry, then empties the list, so no slot keeps a destroyed
// object.
template <typename T>
void DestroyAll(std::vector<Core::SmartPointer<T>>& list) {
    for (const auto& object : list)
        if (object) object->Destroy();
    list.clear();
}

}  // namespace

Sprite::Sprite() = default;

// Entries that are null or have no engine animation are skipped. Engine indices then count only
// the kept ones: for [A, null, B], B becomes engine animation 1.
Sprite::Sprite(const AnimationList& animations) {
    Engine::Sprite::AnimationList engineAnimations;
    for (const auto& animation : animations)
        if (animation && animation->GetEngineAnimation()) engineAnimations.push_back(animation->GetEngineAnimation());
    SetEngineSprite(ENGINE_NEW Engine::Sprite(engineAnimations));
}

// The engine sprite is cloned, not shared, so the copy plays and changes frame on its own.
Sprite::Sprite(const Sprite& other)
    : GameObject(other),
      actorIndex_(other.actorIndex_),
      collisionDataVisible_(other.collisionDataVisible_),
      boundingRectangleVisible_(other.boundingRectangleVisible_),
      collisionDataColor_(other.collisionDataColor_),
      boundingRectangleColor_(other.boundingRectangleColor_) {
    if (other.sprite_) SetEngineSprite(static_cast<Engine::Sprite*>(other.sprite_->Clone()));
}

// The old node is removed before the new one is stored, so a replaced engine sprite is no longer
// drawn under this object. Passing null leaves the object with no engine sprite.
void Sprite::SetEngineSprite(const Core::SmartPointer<Engine::Sprite>& sprite) {
    if (sprite_) GetSceneNode()->RemoveChild(sprite_);
    sprite_ = sprite;
    if (!sprite_) return;
    GetSceneNode()->AddChild(sprite_);
    // The new node takes the object's visibility.
    SetVisible(GetVisible());
}

// ---- animation

void Sprite::Play(bool play) {
    if (sprite_) sprite_->Play(play);
}

void Sprite::Pause() {
    if (sprite_) sprite_->Pause();
}

bool Sprite::IsPlaying() const { return sprite_ && sprite_->IsPlaying(); }

bool Sprite::IsPaused() const { return sprite_ && sprite_->IsPaused(); }

void Sprite::SetLoop(bool loop) {
    if (sprite_) sprite_->SetLoop(loop);
}

bool Sprite::GetLoop() const { return sprite_ && sprite_->GetLoop(); }

void Sprite::SetAnimationSpeed(float speed) {
    // The assert fires only in debug builds. A release build still ignores non-finite speeds, and
    // a negative speed such as -2 is stored as 0.
    assert(std::isfinite(speed));
    if (sprite_ && std::isfinite(speed)) sprite_->SetAnimationSpeed(std::max(speed, 0.0f));
}

float Sprite::GetAnimationSpeed() const { return sprite_ ? sprite_->GetAnimationSpeed() : 0.0f; }

// A call with the current index does nothing even when force is true, so it cannot restart the
// animation that is already showing.
void Sprite::SetCurrentAnimationIndex(std::int32_t index, bool force) {
    if (sprite_ && index != sprite_->GetCurrentAnimationIndex()) sprite_->SetCurrentAnimationIndex(index, force);
}

void Sprite::SetCurrentAnimationName(const Core::String& name, bool force) {
    if (sprite_ && name != sprite_->GetCurrentAnimationName()) sprite_->SetCurrentAnimationName(name.View(), force);
}

std::int32_t Sprite::GetCurrentAnimationIndex() const { return sprite_ ? sprite_->GetCurrentAnimationIndex() : 0; }

Core::String Sprite::GetCurrentAnimationName() const { return sprite_ ? sprite_->GetCurrentAnimationName() : Core::String(); }

// Like the animation setters: passing the current frame again is ignored, whatever force says.
void Sprite::SetCurrentFrameIndex(std::int32_t frame, bool force) {
    if (sprite_ && frame != sprite_->GetCurrentFrameIndex()) sprite_->SetCurrentFrameIndex(frame, force);
}

std::int32_t Sprite::GetCurrentFrameIndex() const { return sprite_ ? sprite_->GetCurrentFrameIndex() : 0; }

void Sprite::GoToFirstFrame(bool force) {
    if (sprite_) sprite_->GoToFirstFrame(force);
}

void Sprite::GoToLastFrame(bool force) {
    if (sprite_) sprite_->GoToLastFrame(force);
}

bool Sprite::IsEndOfAnimation() const { return sprite_ && sprite_->IsEndOfAnimation(); }

// The engine setter is called only on a change of flip.
void Sprite::SetFlipHorizontal(bool flip) {
    if (sprite_ && flip != sprite_->GetFlipHorizontal()) sprite_->SetFlipHorizontal(flip);
}

bool Sprite::GetFlipHorizontal() const { return sprite_ && sprite_->GetFlipHorizontal(); }

void Sprite::SetFlipVertical(bool flip) {
    if (sprite_ && flip != sprite_->GetFlipVertical()) sprite_->SetFlipVertical(flip);
}

bool Sprite::GetFlipVertical() const { return sprite_ && sprite_->GetFlipVertical(); }

std::int32_t Sprite::GetAnimationsCount() const { return sprite_ ? sprite_->GetAnimationsCount() : 0; }

// Each step can fall through to 0: no engine sprite, no animation at that index, or (in
// GetFrameDelay) no frame at that index.
std::int32_t Sprite::GetFramesCount(std::int32_t animation) const {
    const auto engine = sprite_ ? sprite_->GetAnimation(animation) : nullptr;
    return engine ? engine->GetFramesCount() : 0;
}

std::int32_t Sprite::GetFrameWidth(std::int32_t animation) const {
    const auto engine = sprite_ ? sprite_->GetAnimation(animation) : nullptr;
    return engine ? engine->GetFrameWidth() : 0;
}

std::int32_t Sprite::GetFrameHeight(std::int32_t animation) const {
    const auto engine = sprite_ ? sprite_->GetAnimation(animation) : nullptr;
    return engine ? engine->GetFrameHeight() : 0;
}

float Sprite::GetFrameDelay(std::int32_t animation, std::int32_t frame) const {
    const auto engine = sprite_ ? sprite_->GetAnimation(animation) : nullptr;
    const Engine::SpriteAnimation::Frame* record = engine ? engine->FindFrame(frame) : nullptr;
    return record ? record->duration : 0.0f;
}

float Sprite::GetCurrentFrameDelay() const {
    const Engine::SpriteAnimation::Frame* record = sprite_ ? sprite_->GetCurrentFrame() : nullptr;
    return record ? record->duration : 0.0f;
}

void Sprite::SetHUDObject(bool hud) {
    if (sprite_) sprite_->SetScreenSpace(hud);
}

bool Sprite::IsHUDObject() const { return sprite_ && sprite_->GetScreenSpace(); }

// The frame time is unused. The game object's opacity and modulation colour are copied onto the
// engine sprite.
void Sprite::ApplyModulationColor(float) {
    if (!sprite_) return;
    sprite_->SetOpacity(GetOpacity());
    sprite_->SetModulationColor(GetModulationColor());
}

// ---- frame

void Sprite::Update(float dt) {
    // Only objects with a nonzero collision id push their frame and refresh debug shapes. This
    // happens before the game object's own update runs.
    if (collisionId_ != 0) {
        if (Collision2D::DynamicObject* object = GetCollisionObject(); object && sprite_)
            object->SetCurrentCollisionFrame(sprite_->GetCurrentAnimationIndex(), sprite_->GetCurrentFrameIndex(),
                                             sprite_->GetFlipHorizontal(), sprite_->GetFlipVertical());
        UpdateVisibleCollisionData();
    }
    GameObject::Update(dt);
}

// A second call returns at once. The debug objects are destroyed before the game object detaches.
void Sprite::Detach() {
    if (IsDetached()) return;
    DestroyDebugShapes();
    DestroyRectangleLines();
    GameObject::Detach();
}

// ---- debug drawing

void Sprite::DestroyDebugShapes() {
    // Every entry, not just the last refresh's count: none may stay on
    // screen out of reach.
    DestroyAll(circleMarks_);
    DestroyAll(segmentLines_);
    // The counts follow the emptied lists back to 0.
    circleMarkCount_ = 0;
    segmentLineCount_ = 0;
}

// The four slots stay in place but are nulled, so the next PlaceLine makes fresh lines.
void Sprite::DestroyRectangleLines() {
    for (auto& line : rectangleLines_) {
        if (line) line->Destroy();
        line = nullptr;
    }
}

// Turning this on creates nothing yet. Shapes appear at the next UpdateVisibleCollisionData, which
// Update calls.
void Sprite::SetVisibleCollisionData(bool visible) {
    collisionDataVisible_ = visible;
    if (!visible) DestroyDebugShapes();
}

void Sprite::SetVisibleBoundingRectangle(bool visible) {
    boundingRectangleVisible_ = visible;
    if (!visible) DestroyRectangleLines();
}

// A non-finite endpoint leaves the line as it was. With no layer, a missing line stays null.
// Otherwise a new line is added at the debug depth, or the existing one is moved. Either way it is
// then made visible and recoloured.
void Sprite::PlaceLine(Core::SmartPointer<Line>& line, const Math::Point2D& a, const Math::Point2D& b,
                       const Math::Color& color) {
    if (!Finite(a) || !Finite(b)) return;
    if (!line) {
        Layer* layer = GetLayer();
        if (!layer) return;
        line = ENGINE_NEW Line(a, b);
        line->SetZOrder(GetZOrder() + kDebugDepth);
        layer->AddGameObject(line.Get());
    } else {
        line->SetPointA(a);
        line->SetPointB(b);
    }
    line->SetVisible(true);
    line->SetModulationColor(color);
}

// An actor index of -1 means no actor is bound, so there are no shapes to draw.
void Sprite::UpdateVisibleCollisionData() {
    if (actorIndex_ == -1) return;
    const Collision2D::DynamicObject* object = GetCollisionObject();
    if (!object) return;
    if (collisionDataVisible_) {
        const auto& segments = object->GetCurrentLineSegments();
        // The smaller of the stored segments and the frame's count is used, with a negative count
        // read as 0. For example, 6 stored segments and a frame count of 4 gives 4 lines, and a
        // count of -1 gives none.
        const std::size_t segmentCount =
            std::min(segments.size(), static_cast<std::size_t>(std::max(object->GetFrameLineSegmentCount(), 0)));
        for (std::size_t i = 0; i < segmentCount; ++i) {
            // The list grows by one empty slot exactly when i reaches its size, and PlaceLine then
            // fills that slot.
            if (i == segmentLines_.size()) segmentLines_.emplace_back();
            PlaceLine(segmentLines_[i], segments[i].GetPointA(), segments[i].GetPointB(), collisionDataColor_);
        }
        // A line that could not be made (no layer) leaves no empty entry.
        std::erase(segmentLines_, Core::SmartPointer<Line>());
        // This records the frame's segment count, not the number of Line objects kept in the list.
        segmentLineCount_ = static_cast<std::int32_t>(segmentCount);

        const auto& circles = object->GetCurrentCircles();
        const std::size_t circleCount =
            std::min(circles.size(), static_cast<std::size_t>(std::max(object->GetFrameCircleCount(), 0)));
        for (std::size_t i = 0; i < circleCount; ++i) {
            const Math::Circle2D& circle = circles[i];
            // A circle with a non-finite centre or radius, or a negative radius, is skipped, and
            // any mark at that index is left untouched.
            if (!Finite(circle.GetCenter()) || !std::isfinite(circle.GetRadius()) || circle.GetRadius() < 0.0f)
                continue;
            // An existing mark only changes radius. Otherwise a new mark is made in the layer.
            // With no layer the loop stops, and the remaining circles get no mark.
            if (i < circleMarks_.size()) {
                circleMarks_[i]->SetRadius(circle.GetRadius());
            } else {
                Layer* layer = GetLayer();
                if (!layer) break;
                Core::SmartPointer<Circle> mark(ENGINE_NEW Circle(circle.GetRadius()));
                mark->SetZOrder(GetZOrder() + kDebugDepth);
                mark->SetPosition(circle.GetCenter());
                layer->AddGameObject(mark.Get());
                circleMarks_.push_back(mark);
            }
            Circle& mark = *circleMarks_[i];
            mark.SetPosition(circle.GetCenter());
            mark.SetVisible(true);
            mark.SetModulationColor(collisionDataColor_);
        }
        // As with the segments, this is the frame's circle count, whatever the number of marks
        // made.
        circleMarkCount_ = static_cast<std::int32_t>(circleCount);
    }
    if (boundingRectangleVisible_) {
        // Edges are stored in the order top, right, bottom, left: slot 0 runs from top-left to
        // top-right, and slot 3 from bottom-left back to top-left.
        const Collision2D::KivRect r = object->GetCurrentBoundingRectangle();
        const Math::Point2D topLeft(r.left, r.top), topRight(r.right, r.top);
        const Math::Point2D bottomRight(r.right, r.bottom), bottomLeft(r.left, r.bottom);
        PlaceLine(rectangleLines_[0], topLeft, topRight, boundingRectangleColor_);
        PlaceLine(rectangleLines_[1], topRight, bottomRight, boundingRectangleColor_);
        PlaceLine(rectangleLines_[2], bottomRight, bottomLeft, boundingRectangleColor_);
        PlaceLine(rectangleLines_[3], bottomLeft, topLeft, boundingRectangleColor_);
    }
}

// ---- records

void Sprite::Save(Core::File& file) {
    // The field order here must match Load exactly. Without an engine sprite the animation count
    // is 0, so the loop never reaches through the null sprite_, and the getters write false or 0.
    GameObject::Save(file);
    Engine::Sprite::AnimationList animations;
    for (std::int32_t i = 0; i < GetAnimationsCount(); ++i) animations.push_back(sprite_->GetAnimation(i));
    Records::WriteObjectList(file, animations);
    file << GetFlipHorizontal() << GetFlipVertical() << GetLoop();
    file << GetAnimationSpeed();
    file << IsPaused() << IsPlaying();
    file << GetCurrentAnimationIndex() << GetCurrentFrameIndex();
    file << IsHUDObject();
    file << actorIndex_;
    file << collisionDataVisible_ << boundingRectangleVisible_;
    file << segmentLineCount_ << circleMarkCount_;
    Records::WriteColor(file, collisionDataColor_);
    Records::WriteObjectList(file, circleMarks_);
    Records::WriteObjectList(file, segmentLines_);
}

// If the game-object part failed, nothing of the sprite part is read. All remaining fields are
// read into locals, and only after a final fail check are they applied, so a short record leaves
// the sprite untouched.
void Sprite::Load(Core::File& file) {
    GameObject::Load(file);
    if (file.HasFailed()) return;
    // An animation may be listed twice; a debug object only once.
    Engine::Sprite::AnimationList animations;
    Records::ReadObjectList(file, animations, false);
    bool hflip = false, vflip = false, loop = false, paused = false, playing = false, hud = false;
    bool dataVisible = false, rectangleVisible = false;
    float speed = 0.0f;
    std::int32_t animation = 0, frame = 0, actorIndex = -1, segmentCount = 0, circleCount = 0;
    Math::Color color;
    for (bool* flag : {&hflip, &vflip, &loop}) Records::ReadFlag(file, *flag);
    Records::ReadFinite(file, speed);
    for (bool* flag : {&paused, &playing}) Records::ReadFlag(file, *flag);
    file >> animation >> frame;
    Records::ReadFlag(file, hud);
    file >> actorIndex;
    for (bool* flag : {&dataVisible, &rectangleVisible}) Records::ReadFlag(file, *flag);
    file >> segmentCount >> circleCount;
    Records::ReadColor(file, color);
    std::vector<Core::SmartPointer<Circle>> marks;
    Records::ReadObjectList(file, marks, true);
    std::vector<Core::SmartPointer<Line>> lines;
    Records::ReadObjectList(file, lines, true);
    if (file.HasFailed()) return;

    // The new engine sprite replaces the current one, which is removed from the scene node.
    SetEngineSprite(ENGINE_NEW Engine::Sprite(animations));
    SetFlipHorizontal(hflip);
    SetFlipVertical(vflip);
    SetLoop(loop);
    SetAnimationSpeed(speed);
    // The playing flag wins. A record with both paused and playing set starts playing; paused
    // alone pauses; neither stops playback.
    if (playing)
        Play(true);
    else if (paused)
        Pause();
    else
        Play(false);
    // The engine sprite refuses indices outside its lists.
    if (animation != sprite_->GetCurrentAnimationIndex()) sprite_->SetCurrentAnimationIndex(animation, true);
    // The frame is set after the animation so that it indexes the restored animation.
    if (frame != sprite_->GetCurrentFrameIndex()) sprite_->SetCurrentFrameIndex(frame, true);
    SetHUDObject(hud);
    actorIndex_ = actorIndex;
    // The actor is bound with the animation and frame the engine sprite actually accepted, not the
    // raw values from the record.
    if (Collision2D::DynamicObject* object = GetCollisionObject()) {
        object->SetOwner(this);
        const Game* game = Game::GetGame();
        const std::size_t assets = game ? game->GetCollisionAssets().size() : 0;
        // -1 names no actor; neither does an index beyond the assets.
        if (actorIndex >= 0 && static_cast<std::size_t>(actorIndex) < assets)
            object->SetCollisionActor(game->GetCollisionAssets()[static_cast<std::size_t>(actorIndex)],
                                      sprite_->GetCurrentAnimationIndex(), sprite_->GetCurrentFrameIndex());
    }
    // The loaded debug lists replace the current ones in one swap. The counts are taken as saved.
    collisionDataVisible_ = dataVisible;
    boundingRectangleVisible_ = rectangleVisible;
    segmentLineCount_ = segmentCount;
    circleMarkCount_ = circleCount;
    collisionDataColor_ = color;
    circleMarks_.swap(marks);
    segmentLines_.swap(lines);
}

// The field order must match NetworkSyncReceive: name, animation index, frame, both flips, HUD
// flag.
void Sprite::NetworkSyncSend(Core::File& file) {
    GameObject::NetworkSyncSend(file);
    file << GetCurrentAnimationName() << GetCurrentAnimationIndex() << GetCurrentFrameIndex();
    file << GetFlipHorizontal() << GetFlipVertical() << IsHUDObject();
}

// Playback stays stopped even when the record then fails to read.
void Sprite::NetworkSyncReceive(Core::File& file) {
    Stop();
    GameObject::NetworkSyncReceive(file);
    if (file.HasFailed()) return;
    Core::String name;
    std::int32_t animation = 0, frame = 0;
    bool hflip = false, vflip = false, hud = false;
    // The flags are read raw here, not through Records::ReadFlag as in Load.
    file >> name >> animation >> frame >> hflip >> vflip >> hud;
    if (file.HasFailed()) return;
    // The name is applied first and the index second, so if they disagree the index wins. For
    // example, a name that resolves to animation 1 with an index of 2 ends on animation 2. The
    // frame is then set within that animation.
    SetCurrentAnimationName(name);
    SetCurrentAnimationIndex(animation);
    SetCurrentFrameIndex(frame);
    SetFlipHorizontal(hflip);
    SetFlipVertical(vflip);
    SetHUDObject(hud);
}

// ---- contacts kept with a level save

void Sprite::SaveCollisionPartners(Core::File& file) {
    // No count is written. Loading depends on the query reporting the same contact counts once the
    // collision engine has been restored.
    const CollisionQuery query = GetCollisionQuery();
    for (bool shapes : {false, true}) {
        const std::int32_t count = query.GetNumberOfCollidedSprites(shapes);
        for (std::int32_t i = 0; i < count; ++i) {
            // Ids start at 1: 0 names no owner.
            const GameObject* owner = query.GetCollidedSpriteOwner(i, shapes);
            file << (owner ? owner->GetID() : 0u);
        }
    }
}

// Ids are read back in save order: rectangle contacts first, then shape contacts. A failed read
// ends the load, and the contacts after it keep their current owner.
void Sprite::LoadCollisionPartners(Core::File& file) {
    const CollisionQuery query = GetCollisionQuery();
    const std::int32_t rectangles = query.GetNumberOfCollidedSprites(false);
    for (std::int32_t i = 0; i < rectangles && !file.HasFailed(); ++i) {
        std::uint32_t id = 0;
        file >> id;
        if (file.HasFailed()) return;
        // Bounding-rectangle partners are searched for across every layer of the level.
        query.GetResults()->boundingRectangles[static_cast<std::size_t>(i)].otherOwner = FindSpriteById(id);
    }
    const std::int32_t shapes = query.GetNumberOfCollidedSprites(true);
    for (std::int32_t i = 0; i < shapes && !file.HasFailed(); ++i) {
        std::uint32_t id = 0;
        file >> id;
        if (file.HasFailed()) return;
        Sprite* partner = nullptr;
        // Shape partners are searched for only among this sprite's own layer.
        if (Layer* layer = GetLayer()) {
            Layer::ObjectList held;
            layer->GetHeldObjects(held);
            // An object with a matching id that is not a Sprite leaves partner null, and the scan
            // goes on.
            for (const auto& object : held)
                if (object && object->GetID() == id)
                    if ((partner = dynamic_cast<Sprite*>(object.Get()))) break;
        }
        query.GetResults()->dynamicGeometries[static_cast<std::size_t>(i)].otherOwner = partner;
    }
}

// Layers are scanned in index order and the first Sprite with the id is returned. A non-Sprite
// object with that id is passed over.
Sprite* FindSpriteById(std::uint32_t id) {
    const Game* game = Game::GetGame();
    const Level* level = game ? game->GetCurrentLevel() : nullptr;
    if (!level) return nullptr;
    for (std::uint32_t i = 0; i < level->GetLayersCount(); ++i) {
        const Layer* layer = level->GetLayer(i);
        if (!layer) continue;
        Layer::ObjectList held;
        layer->GetHeldObjects(held);
        for (const auto& object : held)
            if (object && object->GetID() == id)
                if (auto* sprite = dynamic_cast<Sprite*>(object.Get())) return sprite;
    }
    return nullptr;
}

// The engine sprite's world bounding box is tested against the viewport.
bool Sprite::IsInViewport(Viewport* viewport) {
    if (!viewport || !sprite_) return false;
    Math::BoundingBox box;
    sprite_->GetWorldBoundingBox(box);
    return viewport->Sees(box);
}

bool Sprite::IsInViewport(std::uint32_t viewportIndex) {
    const Game* game = Game::GetGame();
    const Level* level = game ? game->GetCurrentLevel() : nullptr;
    return level && IsInViewport(level->GetViewport(viewportIndex));
}

}  // namespace Kivo
