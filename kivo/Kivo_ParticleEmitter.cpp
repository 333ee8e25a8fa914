/*
 * Reads, writes and samples the particle emitters: each shape picks a random spawn position and a
 * unit direction. Each record is the shared script part followed by the shape's floats, and
 * SaveFields and LoadFields carry that layout for every shape. LoadFields checks the floats into a
 * buffer, and a shape's Load copies them only when it answers true, so a bad record leaves the
 * shape as it was. The script part is stored after the floats, unless it carries a managed
 * objects' block, which needs the script run first.
 */
#include "Kivo_ParticleEmitter.h"

#include "Core_File.h"
#include "Kivo_Random.h"
#include "Script_LuaScript.h"

#include <cmath>

namespace Kivo {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kFullTurn = 6.2831855f;

// Only a byte of 0 or 1 is a flag; any other value, or a failed read, answers false and leaves
// flag as it was.
bool ReadFlag(Core::File& file, bool& flag) {
    std::uint8_t byte = 0;
    file >> byte;
    if (file.HasFailed() || byte > 1) return false;
    flag = byte == 1;
    return true;
}

}  // namespace

CORE_IMPLEMENT_CLASS(Kivo::ParticleEmitter, "Kivo::ParticleEmitter")
CORE_IMPLEMENT_CLASS(Kivo::PointEmitter, "Kivo::PointEmitter")
CORE_IMPLEMENT_CLASS(Kivo::LineEmitter, "Kivo::LineEmitter")
CORE_IMPLEMENT_CLASS(Kivo::CircleEmitter, "Kivo::CircleEmitter")
CORE_IMPLEMENT_CLASS(Kivo::DiskEmitter, "Kivo::DiskEmitter")
CORE_IMPLEMENT_CLASS(Kivo::RectangleEmitter, "Kivo::RectangleEmitter")
CORE_IMPLEMENT_CLASS(Kivo::FilledRectangleEmitter, "Kivo::FilledRectangleEmitter")

// ---- base ----

ParticleEmitter::ParticleEmitter(const ParticleEmitter& other)
    : Core::Object(other),
      scriptCloned_(false),
      scriptReady_(other.scriptReady_),
      scriptSource_(other.script_),
      script_(nullptr),
      scriptName_(other.scriptName_),
      scripted_(other.scripted_) {
    // The copy has no script of its own (script_ null, scriptCloned_ false) and keeps the source's
    // script in scriptSource_. Managed objects are cloned only from a scripted source that has a
    // script.
    if (other.scripted_ && other.script_) managed_.CloneFrom(other.managed_);
}

ParticleEmitter::~ParticleEmitter() {
    managed_.Clear();
    if (script_) RemoveLuaScript(script_);
}

void ParticleEmitter::AddManagedObject(Core::Object* object, const Core::String& name) {
    // An emitter holding a counted reference to itself would keep its own count above 0.
    if (object != this) managed_.Add(object, name);
}

namespace {

// A record whose script is loaded again by Load, and so carries the managed
// objects' block.
bool CarriesManagedObjects(bool scripted, bool ready, const Core::String& name) {
    return scripted && ready && !name.empty();
}

}  // namespace

void ParticleEmitter::SaveBase(Core::File& file) {
    // Layout: the scripted flag, the name, then the cloned and ready flags. The block follows only
    // under the same test that ApplyBase uses, so a reader stays in step; it counts 0 objects when
    // the script did not load.
    file << scripted_ << scriptName_ << scriptCloned_ << scriptReady_;
    const bool loaded = script_ && !script_->IsNotLoaded();
    if (CarriesManagedObjects(scripted_, scriptReady_, scriptName_)) managed_.Save(file, loaded);
    if (scripted_) CallScriptFunction("Save");
}

bool ParticleEmitter::ReadBase(Core::File& file, BaseRecord& record) {
    // Fills the record only: the emitter is untouched until ApplyBase.
    if (!ReadFlag(file, record.scripted)) return false;
    file >> record.scriptName;
    if (file.HasFailed()) return false;
    return ReadFlag(file, record.scriptCloned) && ReadFlag(file, record.scriptReady);
}

void ParticleEmitter::ApplyBase(BaseRecord& record, Core::File& file) {
    scripted_ = record.scripted;
    scriptName_ = std::move(record.scriptName);
    scriptCloned_ = record.scriptCloned;
    scriptReady_ = record.scriptReady;
    // A loaded emitter no longer points to any script it was copied from.
    scriptSource_ = nullptr;
    if (!CarriesManagedObjects(scripted_, scriptReady_, scriptName_)) return;
    // The name comes from the record: a plain name only, and a script that
    // does not compile leaves the emitter without one (the managed records
    // are then read past).
    const bool loaded = RunScript(true);
    managed_.Load(file, loaded);
    // The script hears "Load" only after its managed objects have read their records without
    // failing.
    if (loaded && !file.HasFailed()) CallScriptFunction("Load");
}

void ParticleEmitter::SaveFields(Core::File& file, const float* values, std::size_t count) {
    SaveBase(file);
    for (std::size_t i = 0; i < count; ++i) file << values[i];
}

bool ParticleEmitter::LoadFields(Core::File& file, float* values, std::size_t count) {
    BaseRecord record;
    if (!ReadBase(file, record)) {
        file.SetFailed();
        return false;
    }
    // A record with the managed objects' block runs its script before the
    // block is read, so its base is stored first; any other record stores
    // nothing unless the whole of it is sound.
    const bool withBlock = CarriesManagedObjects(record.scripted, record.scriptReady, record.scriptName);
    if (withBlock) ApplyBase(record, file);
    bool sound = !file.HasFailed();
    for (std::size_t i = 0; sound && i < count; ++i) {
        float value = 0.0f;
        file >> value;
        // A value that fails to read or is not finite, such as NaN, fails the file and ends the
        // loop.
        sound = !file.HasFailed() && std::isfinite(value);
        values[i] = value;
    }
    if (!sound) {
        file.SetFailed();
        return false;
    }
    // Reached only when every value is sound: a base without a block is stored together with the
    // fields or not at all.
    if (!withBlock) ApplyBase(record, file);
    return true;
}

void ParticleEmitter::Save(Core::File& file) { SaveBase(file); }

void ParticleEmitter::Load(Core::File& file) { LoadFields(file, nullptr, 0); }

// GetPositionAndDirection and Update of the base emitter run its script:
// Kivo_ParticleEmitterScript.cpp.

// ---- point ----

PointEmitter::PointEmitter(const Math::Point2D& point, float minimumAngle, float maximumAngle)
    : minimumAngle_(minimumAngle), maximumAngle_(maximumAngle), point_(point) {
    assert(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(minimumAngle) &&
           std::isfinite(maximumAngle));
}

void PointEmitter::Save(Core::File& file) {
    const float values[] = {point_.x, point_.y, minimumAngle_, maximumAngle_};
    SaveFields(file, values, 4);
}

void PointEmitter::Load(Core::File& file) {
    float values[4];
    if (!LoadFields(file, values, 4)) return;
    point_ = {values[0], values[1]};
    minimumAngle_ = values[2];
    maximumAngle_ = values[3];
}

void PointEmitter::GetPositionAndDirection(float, Math::Point2D& position, Math::Vector2D& direction) {
    // The angles are in degrees: a range of 0 to 90 gives a direction between (1, 0) and (0, 1).
    const float a = RandomFloatInRange(minimumAngle_, maximumAngle_) * kDegreesToRadians;
    position = point_;
    direction = {std::cos(a), std::sin(a)};
}

// ---- line ----

void LineEmitter::Save(Core::File& file) {
    const float values[] = {a_.x, a_.y, b_.x, b_.y};
    SaveFields(file, values, 4);
}

void LineEmitter::Load(Core::File& file) {
    float values[4];
    if (!LoadFields(file, values, 4)) return;
    a_ = {values[0], values[1]};
    b_ = {values[2], values[3]};
}

void LineEmitter::GetPositionAndDirection(float, Math::Point2D& position, Math::Vector2D& direction) {
    const float t = RandomFloatInRange(0.0f, 1.0f);
    const Math::Vector2D along = b_ - a_;
    position = a_ + along * t;
    // The direction is along turned a quarter turn: a = (0, 0), b = (2, 0) and t = 0.5 give
    // position (1, 0) and direction (0, 1).
    direction = {-along.y, along.x};
    direction.Normalize();
}

// ---- circle and disk ----

void CircularEmitter::Save(Core::File& file) {
    const float values[] = {centre_.x, centre_.y, radius_};
    SaveFields(file, values, 3);
}

void CircularEmitter::Load(Core::File& file) {
    float values[3];
    if (!LoadFields(file, values, 3)) return;
    centre_ = {values[0], values[1]};
    radius_ = values[2];
}

void CircleEmitter::GetPositionAndDirection(float, Math::Point2D& position, Math::Vector2D& direction) {
    const float a = RandomFloatInRange(0.0f, kFullTurn);
    direction = {std::cos(a), std::sin(a)};
    // The position lies on the circle and the direction points away from the centre: angle 0 with
    // radius 3 around (1, 1) gives (4, 1), heading (1, 0).
    position = centre_ + direction * radius_;
}

void DiskEmitter::GetPositionAndDirection(float, Math::Point2D& position, Math::Vector2D& direction) {
    // The distance from the centre and the angle are drawn separately; the direction points away
    // from the centre.
    const float r = RandomFloatInRange(0.0f, radius_);
    const float a = RandomFloatInRange(0.0f, kFullTurn);
    direction = {std::cos(a), std::sin(a)};
    position = centre_ + direction * r;
}

// ---- rectangles ----

RectangularEmitter::RectangularEmitter(float x, float y, float width, float height)
    : corners_{{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}} {
    // Corners run (x, y), (x + w, y), (x + w, y + h), (x, y + h), and edge i joins corner i to
    // corner i + 1: x = 0, y = 0, w = 4, h = 2 give (0, 0), (4, 0), (4, 2), (0, 2).
    assert(std::isfinite(x) && std::isfinite(y) && std::isfinite(x + width) && std::isfinite(y + height));
}

// The direction for edge i, pointing away from the rectangle when width and height are positive:
// edge 1, from (4, 0) to (4, 2), gets (1, 0).
Math::Vector2D RectangularEmitter::Axis(int edge) {
    switch (edge) {
        case 0: return {0.0f, -1.0f};
        case 1: return {1.0f, 0.0f};
        case 2: return {0.0f, 1.0f};
        default: return {-1.0f, 0.0f};
    }
}

void RectangularEmitter::Save(Core::File& file) {
    float values[8];
    for (int i = 0; i < 4; ++i) {
        values[2 * i] = corners_[i].x;
        values[2 * i + 1] = corners_[i].y;
    }
    SaveFields(file, values, 8);
}

void RectangularEmitter::Load(Core::File& file) {
    float values[8];
    if (!LoadFields(file, values, 8)) return;
    for (int i = 0; i < 4; ++i) corners_[i] = {values[2 * i], values[2 * i + 1]};
}

void RectangleEmitter::GetPositionAndDirection(float, Math::Point2D& position, Math::Vector2D& direction) {
    const int edge = RandomInteger(3);
    const float t = RandomFloatInRange(0.0f, 1.0f);
    const Math::Point2D& p = corners_[edge];
    const Math::Point2D& q = corners_[(edge + 1) % 4];
    // Edge 1 with t = 0.5 in that example rectangle gives position (4, 1).
    position = p + (q - p) * t;
    direction = Axis(edge);
}

void FilledRectangleEmitter::GetPositionAndDirection(float, Math::Point2D& position, Math::Vector2D& direction) {
    const int edge = RandomInteger(3);
    // The position is drawn over the area spanned by corners 0, 1 and 3; the direction is that of
    // the drawn edge and does not depend on the position.
    const float x = RandomFloatInRange(corners_[0].x, corners_[1].x);
    const float y = RandomFloatInRange(corners_[0].y, corners_[3].y);
    position = {x, y};
    direction = Axis(edge);
}

}  // namespace Kivo
