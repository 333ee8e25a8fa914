// The four recipes by which every row of the content tables becomes an
// object, each applying its settings in one fixed order.

#include "Collision_DynamicObject.h"
#include "Core_Base.h"
#include "Game_ContentClasses.h"
#include "Game_MyLevelFactory.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_ParticleEmitter.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_SpriteAnimation.h"
#include "Kivo_Text.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"

using GameContent::ContentRow;

namespace {

// Components are copied one to one in r, g, b, a order.
Math::Color ToColor(const GameContent::ContentColor& c) { return Math::Color(c.r, c.g, c.b, c.a); }

// The settings every kind but the sound shares, after its own first ones.
void ApplyPose(Kivo::GameObject& object, const ContentRow& row) {
    // The order is lifetime, visibility, rotation, scale, then centre. CreateSprite may overwrite
    // the centre after this call.
    object.SetLifeTime(row.lifetime);
    object.SetVisible(row.visible);
    object.SetRotationAngle(row.rotation);
    object.SetScale(row.scaleX, row.scaleY);
    object.SetCenter(Math::Point2D(row.centreX, row.centreY));
}

}  // namespace

// Builds the strips, makes the sprite of the row's class and records it in slot `slot`. It then
// attaches collision and physics when the row asks for them and ContentHostTest() holds, applies
// the row's settings, and finally adds the sprite to layer `layer`.
void MyLevelFactory::CreateSprite(const ContentRow& row, std::uint32_t layer, std::uint32_t slot) {
    const GameContent::ContentSpriteRow& s = row.sprite;
    const Core::String directory = Kivo::Game::GetDirectory();
    Kivo::Sprite::AnimationList strips;
    std::vector<float> durations;
    // Each strip image is Resources\Animations\<name>.png under the game directory, cut into
    // strip.columns by strip.rows cells. It is given strip.frameCount durations from the row.
    for (std::uint32_t i = 0; i < s.stripCount; ++i) {
        const GameContent::ContentStrip& strip = s.strips[i];
        // assign replaces the vector's contents, so the same buffer serves every strip.
        durations.assign(strip.durations, strip.durations + strip.frameCount);
        Core::SmartPointer<Kivo::SpriteAnimation> animation(ENGINE_NEW Kivo::SpriteAnimation(
            directory + "\\Resources\\Animations\\" + strip.name + ".png", strip.columns, strip.rows, durations));
        animation->SetName(strip.name);
        strips.push_back(animation);
        durations.clear();
    }
    Core::SmartPointer<Kivo::Sprite> sprite(GameContent::MakeSprite(s.className, strips));
    // The slot keeps a raw pointer to the sprite; DumpLevel later finds the object for row i of a
    // layer in slot firstSlot + i.
    objectSlots_[slot] = sprite.Get();
    Kivo::Layer* target = layers[layer];

    // Collision is attached only when ContentHostTest() holds. That is why a client comparison of
    // snapshots expects "collision none" for every object.
    if (s.hasCollision && ContentHostTest()) {
        auto* object = new Collision2D::DynamicObject();
        // s.actor indexes the factory's actor slots, where actor k sits in slot k. The same index
        // is stored on the sprite further down.
        object->SetCollisionActor(collisionActors[s.actor], 0, 0);
        object->SetCollisionType(static_cast<std::uint8_t>(s.collision.type));
        object->SetCollisionThickness(s.collision.thickness);
        object->SetBoundingRectangleCheckingTileMap(s.collision.tileMapByRectangle);
        object->SetZCollision(s.collision.z);
        // Each listed entry sets the flag for one z. Any z not listed keeps whatever the new
        // DynamicObject starts with.
        for (std::uint32_t i = 0; i < s.collision.canCollideCount; ++i)
            object->SetCanCollid(s.collision.canCollide[i].z, s.collision.canCollide[i].flag);
        object->SetUpdateOnIdle(s.collision.updateOnIdle);
        // Refused (no engine or a full layer): the object is still ours.
        if (sprite->AddCollision(object, target->GetLayerCollision()) == 0) delete object;
    }

    sprite->SetName(row.name);
    sprite->SetCollisionActorIndex(s.actor);
    sprite->SetOpacity(row.opacity);
    sprite->Play(s.play);
    sprite->SetPosition(Math::Point2D(row.x, row.y));
    sprite->SetCurrentAnimationIndex(s.animation, false);
    sprite->SetCurrentFrameIndex(s.frame, false);
    sprite->SetLoop(s.loop);
    sprite->SetAnimationSpeed(s.speed);
    sprite->SetFlipHorizontal(s.flipHorizontal);
    sprite->SetFlipVertical(s.flipVertical);
    // Pose comes after the animation settings and before the z order, matching the field order the
    // snapshot records.
    ApplyPose(*sprite, row);
    sprite->SetZOrder(row.z);

    // Without hasColor, the sprite keeps its default modulation colour.
    if (s.hasColor) sprite->SetModulationColor(ToColor(s.color));

    if (s.body != GameContent::BodyKind::kNone && ContentHostTest()) {
        // A body resets to the origin the centre that ApplyPose just took from the row, so this
        // block must stay after ApplyPose.
        sprite->SetCenter(Math::Point2D(0.0f, 0.0f));
        // Every body gets mass 1 at the origin. The snapshot's body line prints that mass back.
        const Physics2D::MassProperties mass(1.0f, 0.0f, Math::Point2D(0.0f, 0.0f));
        sprite->AddPhysicalProperties(mass);
        // Only kStandardGravity adds a force: direction (0, -1) with strength 9.8. Any other body
        // kind gets a body with no forces.
        if (s.body == GameContent::BodyKind::kStandardGravity)
            sprite->AddForce(Core::SmartPointer<Physics2D::Force>(
                ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), 9.8f)));
        // The body starts at rest, both linear and angular.
        sprite->SetVelocity(Math::Vector2D(0.0f, 0.0f));
        sprite->SetAngularVelocity(0.0f);
    }

    // Layer 0 holds the HUD, so anything placed there is flagged as a HUD object.
    if (layer == 0) sprite->SetHUDObject(true);
    // The layer add is the last step, after every setting above has been applied.
    target->AddGameObject(sprite.Get(), false, nullptr);
}

void MyLevelFactory::CreateText(const ContentRow& row, std::uint32_t layer, std::uint32_t slot) {
    const Core::String font(row.text.font);
    // A font named "Arial" loads Resources\Fonts\Arial\Arial under the game directory; the name is
    // used for both the folder and the file.
    Core::SmartPointer<Kivo::Text> text(ENGINE_NEW Kivo::Text(
        Core::String(row.text.text), Kivo::Game::GetDirectory() + "\\Resources\\Fonts\\" + font + "\\" + font));
    objectSlots_[slot] = text.Get();
    text->SetName(row.name);
    text->SetPosition(Math::Point2D(row.x, row.y));
    ApplyPose(*text, row);
    // Opacity is set after the pose here, whereas a sprite sets it before.
    text->SetOpacity(row.opacity);
    text->SetZOrder(row.z);
    if (layer == 0) text->SetHUDObject(true);
    layers[layer]->AddGameObject(text.Get(), false, nullptr);
}

// A sound gets no pose, z order or HUD flag, only position and lifetime from the shared fields.
void MyLevelFactory::CreateSound(const ContentRow& row, std::uint32_t layer, std::uint32_t slot) {
    const GameContent::ContentSoundRow& s = row.sound;
    Core::SmartPointer<Kivo::Sound> sound(
        ENGINE_NEW Kivo::Sound(Kivo::Game::GetDirectory() + "\\Resources\\Sounds\\" + s.file, s.mode, s.intensity,
                               s.looping, s.split, s.preload));
    objectSlots_[slot] = sound.Get();
    sound->SetName(row.name);
    sound->SetPosition(Math::Point2D(row.x, row.y));
    // A started sound is told to play before its volume and pitch are set.
    if (s.started) sound->Play(false);
    sound->SetVolume(s.volume);
    sound->SetPitch(s.pitch);
    sound->SetLifeTime(row.lifetime);
    layers[layer]->AddGameObject(sound.Get(), false, nullptr);
}

void MyLevelFactory::CreateParticleSystem(const ContentRow& row, std::uint32_t layer, std::uint32_t slot) {
    const GameContent::ContentParticleRow& p = row.particles;
    // The four emitter values mean different things per kind: point, angle minimum and angle
    // maximum; two line ends; or the four rectangle arguments.
    const float* v = p.emitterValues;
    Core::SmartPointer<Kivo::ParticleEmitter> emitter;
    switch (p.emitter) {
    case GameContent::EmitterKind::kPoint:
        emitter = ENGINE_NEW Kivo::PointEmitter(Math::Point2D(v[0], v[1]), v[2], v[3]);
        break;
    case GameContent::EmitterKind::kLine:
        emitter = ENGINE_NEW Kivo::LineEmitter(Math::Point2D(v[0], v[1]), Math::Point2D(v[2], v[3]));
        break;
    case GameContent::EmitterKind::kFilledRectangle:
        emitter = ENGINE_NEW Kivo::FilledRectangleEmitter(v[0], v[1], v[2], v[3]);
        break;
    }
    Core::SmartPointer<Kivo::ParticleSystem> system(
        ENGINE_NEW Kivo::ParticleSystem(Kivo::Game::GetDirectory() + "\\Resources\\ParticleSystems\\" + p.texture,
                                        p.count, p.boundingSize, Math::Vector2D(p.gravityX, p.gravityY)));
    // The system is recorded in its slot before its emitter and settings are applied.
    objectSlots_[slot] = system.Get();
    system->SetEmitter(emitter.Get());

    system->SetName(row.name);
    system->SetLifeTime(row.lifetime);
    system->SetZOrder(row.z);
    // These are the ApplyPose fields plus z order and position, set directly on the system in this
    // order.
    system->SetPosition(row.x, row.y);
    system->SetRotationAngle(row.rotation);
    system->SetScale(row.scaleX, row.scaleY);
    system->SetCenter(Math::Point2D(row.centreX, row.centreY));
    system->SetVisible(row.visible);

    system->SetRecycleParticles(p.recycle);
    system->SetEmissionRate(p.rateMin, p.rateMax);
    system->SetSrcBlendFactor(p.srcBlend);
    system->SetDstBlendFactor(p.dstBlend);
    system->SetParticleStartingColor(ToColor(p.startingColorA), ToColor(p.startingColorB));
    system->SetParticleEndingColor(ToColor(p.endingColorA), ToColor(p.endingColorB));
    system->SetParticleLifeTime(p.lifeMin, p.lifeMax);
    system->SetParticleSpeed(p.speedMin, p.speedMax);
    // Without setsRotationSpeed the system keeps its own rotation speed; the snapshot still prints
    // a spin line.
    if (p.setsRotationSpeed) system->SetParticleRotationSpeed(p.rotationMin, p.rotationMax);
    system->SetParticleDirection(p.direction);
    system->SetParticleStartingScale(Math::Vector2D(p.startingScaleA[0], p.startingScaleA[1]),
                                     Math::Vector2D(p.startingScaleB[0], p.startingScaleB[1]));
    system->SetParticleEndingScale(Math::Vector2D(p.endingScaleA[0], p.endingScaleA[1]),
                                   Math::Vector2D(p.endingScaleB[0], p.endingScaleB[1]));

    if (layer == 0) system->SetHUDObject(true);
    system->SetUseLocalCoordinates(p.useLocalCoordinates);
    // WarmUp comes after every parameter and the local-coordinates flag, and before the system
    // joins its layer.
    system->WarmUp(p.warmUp);
    layers[layer]->AddGameObject(system.Get(), false, nullptr);
}
