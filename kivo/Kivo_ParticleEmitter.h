#pragma once
// Particle emitters: where a new particle is born and in which direction it
// starts. A particle system holds one emitter and asks it once per emitted
// particle (GetPositionAndDirection), and calls its Update every frame.
//
// Six kinds cover the shapes the content uses: a point with an angle range, a
// line segment, a circle outline, a filled disk, a rectangle outline and a
// filled rectangle. The base emitter can instead be driven by a script
// (Kivo_ParticleEmitterScript.cpp); an unscripted or script-less base emitter
// writes nothing and its Update does nothing.
//
// Every draw goes through the framework's random functions (Kivo_Random.h).
//
// Save record, little-endian: u8 scripted flag, script name (u32 length,
// bytes), u8 script cloned flag, u8 script ready flag; then the kind's fields:
// point: point (2 f32), minimum angle, maximum angle; line: A, B; circle and
// disk: centre, radius; rectangles: corners 1 to 4. Load reads the same and
// fails the file, keeping the emitter as it was, on a short stream, a flag
// other than 0 or 1, or a field that is not finite.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_String.h"
#include "Kivo_ManagedObjects.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

class LuaScript;

namespace Kivo {

class ParticleEmitter : public Core::Object {
    CORE_DECLARE_CLASS(ParticleEmitter)
public:
    ParticleEmitter() = default;
    // A clone's base part: the scripted flag, script name and ready flag are
    // copied, the source's script instance becomes the script source, the own
    // script is null and the cloned flag is clear. The managed objects of a
    // scripted source with a script instance are cloned (they become globals
    // of the copy's script when that loads); other copies have none.
    ParticleEmitter(const ParticleEmitter& other);
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;
    ~ParticleEmitter() override;

    LuaScript* GetScript() override { return script_; }
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Writes the birth position and start direction. The base emitter writes
    // nothing unless a script drives it.
    virtual void GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction);
    // Hands the frame to the emitter's script; nothing without one.
    virtual void Update(float dt);

    bool IsScripted() const { return scripted_; }
    void SetScripted(bool scripted) { scripted_ = scripted; }
    const Core::String& GetScriptName() const { return scriptName_; }
    void SetScriptName(const Core::String& name) { scriptName_ = name; }
    bool IsScriptCloned() const { return scriptCloned_; }
    bool IsScriptReady() const { return scriptReady_; }
    LuaScript* GetScriptSource() const { return scriptSource_; }
    // The emitter's script (Kivo_ParticleEmitterScript.cpp): made when there
    // is none, the emitter stored as its "self", run from the chunk of an
    // instance that already ran the same file (or from the file),
    // "Constructor" called, then the scripted and ready flags set. False
    // when nothing was loaded; `fromOutside` (a name read from a record)
    // takes only plain names and reports a compile failure without ending
    // the program.
    bool RunScript(bool fromOutside = false);
    // A copy's script, when `source` (the emitter it was copied from) is
    // scripted and has a loaded script: the copy as "self", the source's
    // compiled chunk run, clones of the source's managed objects stored
    // under their names, then "OnClone" with the source (no "Constructor").
    // False without one.
    bool LoadClonedScript(ParticleEmitter& source);
    // Calls the loaded script's global function `name` (protected, no
    // arguments or results); errors and a missing function are ignored.
    void CallScriptFunction(const char* name);
    std::size_t GetManagedObjectCount() const { return managed_.Size(); }
    const ManagedObjects& GetManagedObjects() const { return managed_; }
    // Holds `object` under `name` by a counted reference while the emitter
    // lives; nothing for null or the emitter itself.
    void AddManagedObject(Core::Object* object, const Core::String& name);

protected:
    struct BaseRecord {
        bool scripted = false;
        Core::String scriptName;
        bool scriptCloned = false;
        bool scriptReady = false;
    };
    // Reads the base fields without storing them (false on a bad record).
    bool ReadBase(Core::File& file, BaseRecord& record);
    // Stores the base fields; a scripted, ready record with a name runs its
    // script again and reads the managed objects' block that follows.
    void ApplyBase(BaseRecord& record, Core::File& file);
    void SaveBase(Core::File& file);
    // The kinds' records: the base fields (with the managed objects' block
    // of a scripted record), then the kind's floats. LoadFields fails the
    // file on a bad base record or a float that is missing or not finite,
    // and then stores nothing, unless the record carries the managed
    // objects' block (its script runs before the block is read); true when
    // `values` were read.
    void SaveFields(Core::File& file, const float* values, std::size_t count);
    bool LoadFields(Core::File& file, float* values, std::size_t count);

private:
    ManagedObjects managed_;
    bool scriptCloned_ = false;
    bool scriptReady_ = false;
    LuaScript* scriptSource_ = nullptr;  // not owned
    LuaScript* script_ = nullptr;
    Core::String scriptName_;
    bool scripted_ = false;
};

// A point with an angle range in degrees: direction (cos a, sin a) for a drawn
// between the two angles.
class PointEmitter : public ParticleEmitter {
    CORE_DECLARE_CLASS(PointEmitter)
public:
    PointEmitter() : PointEmitter({0.0f, 0.0f}, 0.0f, 360.0f) {}
    PointEmitter(const Math::Point2D& point, float minimumAngle, float maximumAngle);
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction) override;

    const Math::Point2D& GetPoint() const { return point_; }
    float GetMinimumAngle() const { return minimumAngle_; }
    float GetMaximumAngle() const { return maximumAngle_; }

private:
    float minimumAngle_;
    float maximumAngle_;
    Math::Point2D point_;
};

// A segment from A to B: a drawn point of it, direction the unit normal
// (-(B - A).y, (B - A).x); (0, 0) when A and B are (nearly) the same point.
class LineEmitter : public ParticleEmitter {
    CORE_DECLARE_CLASS(LineEmitter)
public:
    LineEmitter() = default;
    LineEmitter(const Math::Point2D& a, const Math::Point2D& b) : a_(a), b_(b) {
        assert(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y));
    }
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction) override;

    const Math::Point2D& GetA() const { return a_; }
    const Math::Point2D& GetB() const { return b_; }

private:
    Math::Point2D a_;
    Math::Point2D b_;
};

// The fields, Save and Load that the circle and disk kinds share.
class CircularEmitter : public ParticleEmitter {
public:
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    const Math::Point2D& GetCentre() const { return centre_; }
    float GetRadius() const { return radius_; }

protected:
    CircularEmitter(const Math::Point2D& centre, float radius) : centre_(centre), radius_(radius) {
        assert(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(radius));
    }

    Math::Point2D centre_;
    float radius_;
};

// A circle outline: born on the circle, heading outwards.
class CircleEmitter : public CircularEmitter {
    CORE_DECLARE_CLASS(CircleEmitter)
public:
    CircleEmitter() : CircularEmitter({0.0f, 0.0f}, 100.0f) {}
    CircleEmitter(const Math::Point2D& centre, float radius) : CircularEmitter(centre, radius) {}
    void GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction) override;
};

// A filled disk: the distance from the centre is drawn uniformly (not by
// area), so particles gather towards the centre; heading outwards.
class DiskEmitter : public CircularEmitter {
    CORE_DECLARE_CLASS(DiskEmitter)
public:
    DiskEmitter() : CircularEmitter({0.0f, 0.0f}, 100.0f) {}
    DiskEmitter(const Math::Point2D& centre, float radius) : CircularEmitter(centre, radius) {}
    void GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction) override;
};

// The corners of a rectangle built from (x, y, width, height), y up, with the
// Save and Load that the two rectangle kinds share: corner 1 = (x, y), 2 =
// (x + width, y), 3 = (x + width, y + height), 4 = (x, y + height). Edge 0 is
// the bottom (1-2, outward axis (0, -1)), 1 the right (2-3, (1, 0)), 2 the top
// (3-4, (0, 1)), 3 the left (4-1, (-1, 0)). The edge is drawn with
// RandomInteger(3), so edges 1 and 2 come twice as often as 0 and 3.
class RectangularEmitter : public ParticleEmitter {
public:
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    const Math::Point2D& GetCorner(int index) const { return corners_[index]; }
    static Math::Vector2D Axis(int edge);

protected:
    RectangularEmitter(float x, float y, float width, float height);

    Math::Point2D corners_[4];
};

// A rectangle outline: born on a drawn edge, heading out of it.
class RectangleEmitter : public RectangularEmitter {
    CORE_DECLARE_CLASS(RectangleEmitter)
public:
    RectangleEmitter() : RectangularEmitter(0.0f, 0.0f, 100.0f, 100.0f) {}
    RectangleEmitter(float x, float y, float width, float height) : RectangularEmitter(x, y, width, height) {}
    void GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction) override;
};

// A filled rectangle: born anywhere inside, heading along a drawn edge's axis.
class FilledRectangleEmitter : public RectangularEmitter {
    CORE_DECLARE_CLASS(FilledRectangleEmitter)
public:
    FilledRectangleEmitter() : RectangularEmitter(0.0f, 0.0f, 100.0f, 100.0f) {}
    FilledRectangleEmitter(float x, float y, float width, float height) : RectangularEmitter(x, y, width, height) {}
    void GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction) override;
};

}  // namespace Kivo
