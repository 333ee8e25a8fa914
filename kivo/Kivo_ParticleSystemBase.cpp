// Kivo::ParticleSystemBase: the drawing node, its settings and its record.

#include "Kivo_ParticleSystem.h"

#include "Core_File.h"
#include "Kivo_Camera.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_Records.h"
#include "Kivo_Viewport.h"
#include "Math_BoundingBox.h"
#include "Math_Common.h"
#include "Math_Frustum.h"
#include "Renderer_Enumerations.h"
#include "Renderer_TextureCache.h"

#include <cassert>
#include <climits>
#include <algorithm>
#include <cmath>

namespace Kivo {

CORE_IMPLEMENT_CLASS(Kivo::ParticleSystemBase, "Kivo::ParticleSystemBase")

namespace {

// Size in bytes of one drawing record, given to Core::ReadCount with the record count; it must
// stay equal to the ten floats that ReadDrawingRecord and WriteDrawingRecord move.
constexpr std::uint32_t kDrawingRecordBytes = 10 * sizeof(float);

// Joins the game directory and the fixed particle-system resource folder with backslashes;
// ReadBase accepts only plain names, so the path cannot leave that folder.
Core::String TexturePath(const Core::String& fileName) {
    return Game::GetDirectory() + "\\Resources\\ParticleSystems\\" + fileName;
}

// Reads the ten floats in the order WriteDrawingRecord writes them; each goes through ReadFinite,
// so a NaN or an infinity fails the file and leaves that field unchanged.
void ReadDrawingRecord(Core::File& file, ParticleSystemBase::DrawingRecord& r) {
    for (float* field : {&r.x, &r.y, &r.z, &r.scaleX, &r.scaleY, &r.rotation, &r.red, &r.green, &r.blue, &r.alpha})
        Records::ReadFinite(file, *field);
}

void WriteDrawingRecord(Core::File& file, const ParticleSystemBase::DrawingRecord& r) {
    file << r.x << r.y << r.z << r.scaleX << r.scaleY << r.rotation << r.red << r.green << r.blue << r.alpha;
}

}  // namespace

ParticleSystemBase::ParticleSystemBase() = default;

// The engine node takes an int count, so the count is clamped to INT_MAX; the assert only works in
// debug builds, and the min keeps the cast in range without it.
ParticleSystemBase::ParticleSystemBase(const Core::String& texturePath, std::uint32_t count, float boundingSize)
    : boundingSize_(boundingSize) {
    assert(count <= static_cast<std::uint32_t>(INT_MAX) && std::isfinite(boundingSize));
    HangNode(ENGINE_NEW Engine::ParticleSystem(Renderer::GetTexture(texturePath.View(), true),
                                               static_cast<int>(std::min<std::uint32_t>(count, INT_MAX))));
    node_->SetBoundingSize(boundingSize);
    node_->SetUseLocalCoordinates(true);
}

// Clones the other object's node instead of sharing it, so the two drawings change independently;
// when the other object has no node, the copy gets none either.
ParticleSystemBase::ParticleSystemBase(const ParticleSystemBase& other)
    : GameObject(other), boundingSize_(other.boundingSize_), useLocalCoordinates_(other.useLocalCoordinates_) {
    if (other.node_) HangNode(static_cast<Engine::ParticleSystem*>(other.node_->Clone()));
}

// Detaches any previous node before attaching the new one, then caches the particle count and a
// pointer into the node's particle array; drawing_ stays valid only while node_ holds that node,
// and it is null for zero particles.
void ParticleSystemBase::HangNode(const Core::SmartPointer<Engine::ParticleSystem>& node) {
    if (node_) GetSceneNode()->RemoveChild(node_);
    node_ = node;
    GetSceneNode()->AddChild(node_);
    count_ = static_cast<std::uint32_t>(node_->GetParticleCount());
    drawing_ = count_ ? node_->GetParticles() : nullptr;
}

void ParticleSystemBase::SetSrcBlendFactor(std::int32_t factor) {
    if (node_) node_->SetSourceBlend(factor);
}
// Without a node the blend setters do nothing and the getters return source alpha and
// one-minus-source-alpha, so a nodeless object saves those values.
std::int32_t ParticleSystemBase::GetSrcBlendFactor() const {
    return node_ ? node_->GetSourceBlend() : Renderer::kBlendSourceAlpha;
}
void ParticleSystemBase::SetDstBlendFactor(std::int32_t factor) {
    if (node_) node_->SetDestinationBlend(factor);
}
std::int32_t ParticleSystemBase::GetDstBlendFactor() const {
    return node_ ? node_->GetDestinationBlend() : Renderer::kBlendOneMinusSourceAlpha;
}
void ParticleSystemBase::SetHUDObject(bool hud) {
    if (node_) node_->SetScreenSpace(hud);
}
bool ParticleSystemBase::IsHUDObject() const { return node_ && node_->GetScreenSpace(); }

// The flag is kept in the member as well, so copies and saves keep it when there is no node.
void ParticleSystemBase::SetUseLocalCoordinates(bool local) {
    useLocalCoordinates_ = local;
    if (node_) node_->SetUseLocalCoordinates(local);
}

// Tests the node's world bounding box against the viewport; false for a null viewport or a missing
// node.
bool ParticleSystemBase::IsInViewport(Viewport* viewport) {
    if (!viewport || !node_) return false;
    Math::BoundingBox box;
    node_->GetWorldBoundingBox(box);
    return viewport->Sees(box);
}

// False when there is no game or current level; a null viewport from GetViewport is handled by the
// other overload.
bool ParticleSystemBase::IsInViewport(std::uint32_t viewportIndex) {
    const Game* game = Game::GetGame();
    const Level* level = game ? game->GetCurrentLevel() : nullptr;
    return level && IsInViewport(level->GetViewport(viewportIndex));
}

// Only the file-name part of the texture name is kept (empty when there is no node or texture);
// ApplyBase rebuilds the full path through TexturePath.
Core::String ParticleSystemBase::GetTextureFileName() const {
    const auto& texture = node_ ? node_->GetTexture() : Core::SmartPointer<Renderer::ITexture>();
    return texture ? Core::GetFileName(texture->GetName().View()) : Core::String();
}

// ---- record

void ParticleSystemBase::SaveBase(Core::File& file) {
    // The field order here must match ReadBase: the name, the count, count drawing records (3
    // particles give 3 x 40 bytes), the bounding size, both blend factors, the HUD flag and the
    // local flag.
    file << GetTextureFileName();
    file << count_;
    for (std::uint32_t i = 0; i < count_; ++i) WriteDrawingRecord(file, drawing_[i]);
    file << boundingSize_ << GetSrcBlendFactor() << GetDstBlendFactor();
    file << IsHUDObject() << useLocalCoordinates_;
}

// Fills only `record` and leaves the object untouched; a texture name with a separator, or a name
// that is "." or "..", fails the file.
void ParticleSystemBase::ReadBase(Core::File& file, BaseRecord& record) {
    file >> record.textureName;
    if (!file.HasFailed() && !record.textureName.empty() && !Records::IsPlainName(record.textureName))
        file.SetFailed();
    std::uint32_t count = 0;
    Core::ReadCount(file, count, kDrawingRecordBytes);
    // A count above INT_MAX fails the file, because ApplyBase hands the count to the node as an
    // int.
    if (!file.HasFailed() && count > static_cast<std::uint32_t>(INT_MAX)) file.SetFailed();
    // Returns before the resize, so a failed name or count never causes an allocation.
    if (file.HasFailed()) return;
    record.drawing.resize(count);
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) ReadDrawingRecord(file, record.drawing[i]);
    Records::ReadFinite(file, record.boundingSize);
    file >> record.sourceBlend >> record.destinationBlend;
    Records::ReadFlag(file, record.hud);
    Records::ReadFlag(file, record.local);
}

// An empty name gives a null texture. HangNode points drawing_ at the new node's particle array,
// which the copy then fills; with zero records, drawing_ is null and nothing is copied.
void ParticleSystemBase::ApplyBase(const BaseRecord& record) {
    const Core::SmartPointer<Renderer::ITexture> texture =
        record.textureName.empty() ? nullptr : Renderer::GetTexture(TexturePath(record.textureName).View(), true);
    HangNode(ENGINE_NEW Engine::ParticleSystem(texture, static_cast<int>(record.drawing.size())));
    // The new node takes the object's visibility.
    SetVisible(GetVisible());
    std::copy(record.drawing.begin(), record.drawing.end(), drawing_);
    boundingSize_ = record.boundingSize;
    node_->SetBoundingSize(boundingSize_);
    node_->SetSourceBlend(record.sourceBlend);
    node_->SetDestinationBlend(record.destinationBlend);
    node_->SetScreenSpace(record.hud);
    // Goes through the setter so that the member and the node agree.
    SetUseLocalCoordinates(record.local);
}

void ParticleSystemBase::Save(Core::File& file) {
    GameObject::Save(file);
    SaveBase(file);
}

// ApplyBase runs only when the whole base record has been read, so a failed load keeps the old
// node.
void ParticleSystemBase::Load(Core::File& file) {
    GameObject::Load(file);
    BaseRecord record;
    ReadBase(file, record);
    if (!file.HasFailed()) ApplyBase(record);
}

}  // namespace Kivo
