/*
 * Writes a text snapshot of every object that a level's content rows created and compares it with
 * the snapshot stored in the content tables. DumpLevel walks each layer table row by row, finds
 * each row's object through the factory's slots, and writes a header line followed by indented
 * "key value" fields. Floats use %.9g and strings are quoted with escapes, so the text can equal
 * the generator's byte for byte. CompareSnapshots reports the first differing line together with
 * the last header it matched, and CheckLevelSnapshot joins the two steps for one level.
 */
#include "Game_ContentSnapshot.h"

#include "Collision_DynamicObject.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Game_MyLevelFactory.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_ParticleEmitter.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"
#include "Physics_Force.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace GameContent {

namespace {

// A float as the generator writes it (%.9g reads back as the same float).
std::string F(float value) {
    // 32 bytes hold any float in %.9g form; the longest output, such as "-3.40282347e+38", is 15
    // characters.
    char text[32];
    // Nine significant digits give 0.1f as "0.100000001" and 1.0f as "1".
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string Pair(float a, float b) { return F(a) + " " + F(b); }
std::string Colour(const Math::Color& c) { return F(c.r) + " " + F(c.g) + " " + F(c.b) + " " + F(c.a); }
// Most booleans print as yes or no; the collision line uses 1 or 0 instead.
const char* Yes(bool value) { return value ? "yes" : "no"; }

// Backslash and double quote get a backslash, and a newline becomes \n. For example, a"b is
// written as "a\"b" with the surrounding quotes.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

// The part of a path after its last separator.
std::string_view BaseName(std::string_view path) {
    // Both separators count: "C:\a/b.wav" gives "b.wav", and a path with no separator is returned
    // whole.
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

const char* KindName(RowKind kind) {
    switch (kind) {
    case RowKind::kSprite: return "sprite";
    case RowKind::kText: return "text";
    case RowKind::kSound: return "sound";
    case RowKind::kParticles: return "particles";
    }
    // A value outside the four kinds prints as "?".
    return "?";
}

class Dump {
public:
    // Every field line starts with two spaces. CompareSnapshots uses that indent to tell fields
    // from header lines.
    void Field(const char* key, const std::string& value) { out_ << "  " << key << ' ' << value << '\n'; }
    void Line(const std::string& line) { out_ << line << '\n'; }
    std::string Text() const { return out_.str(); }

    // Writes one collision line, or "collision none" when the object has no collision object.
    void Collision(const Kivo::GameObject& object) {
        const Collision2D::DynamicObject* c = object.GetCollisionObject();
        if (!c) return Field("collision", "none");
        std::string with;
        for (int z = 0; z < Collision2D::DynamicObject::kCanCollideEntries; ++z)
            if (c->GetCanCollid(z)) with += (with.empty() ? "" : ",") + std::to_string(z);
        Field("collision", "type=" + std::to_string(c->GetCollisionType()) +
                               " thickness=" + F(c->GetCollisionThickness()) +
                               " tilemap=" + std::to_string(c->GetBoundingRectangleCheckingTileMap() ? 1 : 0) +
                               " z=" + std::to_string(c->GetZ_Collision()) + " with=" + (with.empty() ? "-" : with) +
                               " idle=" + std::to_string(c->GetUpdateOnIdle() ? 1 : 0));
    }

    void Body(const Kivo::GameObject& object) {
        Physics2D::PhysicsEngine* engine = Kivo::Game::CurrentPhysicsEngine();
        Core::SmartPointer<Physics2D::RigidBody> body;
        // A body is looked up only when a physics engine is current and the rigid body id is
        // nonzero, so id 0 reads as no body.
        if (engine && object.GetRigidBodyId() != 0)
            body = engine->GetRigidBody(static_cast<std::uint32_t>(object.GetRigidBodyId()));
        if (!body) return Field("body", "none");
        std::string forces;
        Physics2D::Forces& set = body->GetForces();
        // Empty slots are skipped. The recipe's gravity prints as "gravity(0,-1,9.80000019)", and
        // any other force prints as its class name.
        for (std::uint32_t i = 0; i < set.GetSlotCount(); ++i) {
            const Physics2D::Force* force = set.GetForce(i);
            if (!force) continue;
            if (!forces.empty()) forces += ",";
            if (const auto* g = dynamic_cast<const Physics2D::GravityForce*>(force))
                forces += "gravity(" + F(g->GetDirection().x) + "," + F(g->GetDirection().y) + "," +
                          F(g->GetGravity()) + ")";
            else
                forces += force->GetClassName();
        }
        const Physics2D::MassProperties& mass = body->GetMassProperties();
        Field("body", "mass=" + F(mass.GetMass()) + " inverse-inertia=" + F(mass.GetInverseInertia()) +
                          " velocity=" + F(body->GetVelocity().x) + "," + F(body->GetVelocity().y) +
                          " angular=" + F(body->GetAngularVelocity()) + " forces=" + (forces.empty() ? "-" : forces));
    }

    void Pose(const Kivo::GameObject& object) {
        Field("rotation", F(object.GetRotationAngle()));
        Field("scale", Pair(object.GetScaleX(), object.GetScaleY()));
        Field("centre", Pair(object.GetCenter().x, object.GetCenter().y));
    }

    // The fields are written in a fixed order that the stored snapshot shares, so moving a line
    // here changes every sprite comparison.
    void Sprite(const Kivo::Sprite& sprite) {
        Field("class", sprite.GetClassName());
        Field("actor", std::to_string(sprite.GetCollisionActorIndex()));
        // The strips are read from the engine sprite: each gives its quoted name and frame count,
        // then one cell line per frame with column, row and duration.
        if (const Engine::Sprite* engine = sprite.GetEngineSprite()) {
            for (int i = 0; i < engine->GetAnimationsCount(); ++i) {
                const Core::SmartPointer<Engine::SpriteAnimation> strip = engine->GetAnimation(i);
                Field("strip", Quote(strip->GetName().View()) + " frames " + std::to_string(strip->GetFramesCount()));
                for (int f = 0; f < strip->GetFramesCount(); ++f) {
                    const auto& frame = strip->GetFrame(f);
                    Field("cell", std::to_string(frame.column) + " " + std::to_string(frame.row) + " " +
                                      F(frame.duration));
                }
            }
        }
        Collision(sprite);
        Body(sprite);
        Field("position", Pair(sprite.GetPositionX(), sprite.GetPositionY()));
        Field("z", F(sprite.GetZOrder()));
        Field("visible", Yes(sprite.GetVisible()));
        Field("playing", Yes(sprite.IsPlaying()));
        Field("loop", Yes(sprite.GetLoop()));
        Field("animation", std::to_string(sprite.GetCurrentAnimationIndex()));
        Field("frame", std::to_string(sprite.GetCurrentFrameIndex()));
        Field("speed", F(sprite.GetAnimationSpeed()));
        Field("flips", std::string(Yes(sprite.GetFlipHorizontal())) + " " + Yes(sprite.GetFlipVertical()));
        Field("colour", Colour(sprite.GetModulationColor()));
        Field("opacity", F(sprite.GetOpacity()));
        Field("lifetime", F(sprite.GetLifeTime()));
        Pose(sprite);
        Field("hud", Yes(sprite.IsHUDObject()));
    }

    void Text(const Kivo::Text& text) {
        Field("position", Pair(text.GetPositionX(), text.GetPositionY()));
        Field("z", F(text.GetZOrder()));
        Field("visible", Yes(text.GetVisible()));
        Field("opacity", F(text.GetOpacity()));
        Field("lifetime", F(text.GetLifeTime()));
        Pose(text);
        Field("hud", Yes(text.IsHUDObject()));
        Field("text", Quote(text.GetText().View()));
        Field("font", Quote(text.GetFontName().View()));
    }

    // Only the base name of the file is written, so the game directory never appears in the
    // snapshot.
    void Sound(const Kivo::Sound& sound) {
        Field("position", Pair(sound.GetPositionX(), sound.GetPositionY()));
        Field("lifetime", F(sound.GetLifeTime()));
        Field("file", Quote(BaseName(sound.GetFileName().View())));
        Field("mode", std::to_string(sound.GetMode()));
        Field("intensity", F(sound.GetIntensity()));
        Field("looping", Yes(sound.GetLooping()));
        Field("split", F(sound.GetSplit()));
        Field("preload", Yes(sound.GetPreload()));
        Field("volume", F(sound.GetVolume()));
        Field("pitch", F(sound.GetPitch()));
        Field("playing", Yes(sound.IsPlaying()));
    }

    // Parameters the system keeps in its ParticleParameters are read from there; count, size,
    // blend, texture and local come from the system itself.
    void Particles(const Kivo::ParticleSystem& system) {
        const Kivo::ParticleParameters& p = system.GetParameters();
        Field("position", Pair(system.GetPositionX(), system.GetPositionY()));
        Field("z", F(system.GetZOrder()));
        Field("visible", Yes(system.GetVisible()));
        Field("lifetime", F(system.GetLifeTime()));
        Pose(system);
        Field("hud", Yes(system.IsHUDObject()));
        Field("texture", Quote(BaseName(system.GetTextureFileName().View())));
        Field("count", std::to_string(system.GetParticleCount()));
        Field("size", F(system.GetBoundingSize()));
        Field("gravity", Pair(p.gravity.x, p.gravity.y));
        const Kivo::ParticleEmitter* emitter = system.GetEmitter();
        // The emitter kind is found by its dynamic type. A rectangle prints corners 0 and 2, and
        // an unknown emitter prints its class name, or "none" when null.
        if (const auto* point = dynamic_cast<const Kivo::PointEmitter*>(emitter))
            Field("emitter", "point " + Pair(point->GetPoint().x, point->GetPoint().y) + " " +
                                 Pair(point->GetMinimumAngle(), point->GetMaximumAngle()));
        else if (const auto* line = dynamic_cast<const Kivo::LineEmitter*>(emitter))
            Field("emitter", "line " + Pair(line->GetA().x, line->GetA().y) + " " + Pair(line->GetB().x, line->GetB().y));
        else if (const auto* box = dynamic_cast<const Kivo::FilledRectangleEmitter*>(emitter))
            Field("emitter", "rectangle " + Pair(box->GetCorner(0).x, box->GetCorner(0).y) + " " +
                                 Pair(box->GetCorner(2).x, box->GetCorner(2).y));
        else
            Field("emitter", emitter ? emitter->GetClassName() : "none");
        Field("recycle", Yes(p.recycle));
        Field("rate", Pair(p.rateMin, p.rateMax));
        Field("blend", std::to_string(system.GetSrcBlendFactor()) + " " + std::to_string(system.GetDstBlendFactor()));
        Field("startcolour", Colour(p.startingColorA) + " / " + Colour(p.startingColorB));
        Field("endcolour", Colour(p.endingColorA) + " / " + Colour(p.endingColorB));
        Field("life", Pair(p.lifeMin, p.lifeMax));
        Field("speed", Pair(p.speedMin, p.speedMax));
        Field("spin", Pair(p.rotationMin, p.rotationMax));
        Field("direction", std::to_string(p.directionMode));
        Field("startscale", Pair(p.startingScaleA.x, p.startingScaleA.y) + " / " +
                                Pair(p.startingScaleB.x, p.startingScaleB.y));
        Field("endscale",
              Pair(p.endingScaleA.x, p.endingScaleA.y) + " / " + Pair(p.endingScaleB.x, p.endingScaleB.y));
        Field("local", Yes(system.GetUseLocalCoordinates()));
    }

private:
    std::ostringstream out_;
};

// Splits on '\n' without keeping it. "a\nb" gives two lines, a trailing newline adds no empty
// line, and "a\n\nb" keeps the empty middle line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Skips leading spaces and returns the first word: "  z 3" gives "z", and "object 5 ..." gives
// "object".
std::string_view FieldName(std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line.substr(0, line.find(' '));
}

}  // namespace

// Writes a "level" line, then per layer a "layer y rows n" line, then for each row either a
// "missing" line or the object's header and fields.
std::string DumpLevel(const MyLevelFactory& factory, std::uint32_t level) {
    Dump dump;
    dump.Line("level " + std::to_string(level));
    // Levels 0 and 10 have three layers and every other level has four; a layer with no table is
    // written with 0 rows.
    const std::uint32_t layerCount = (level == 0 || level == 10) ? 3 : 4;
    for (std::uint32_t y = 0; y < layerCount; ++y) {
        const ContentLayer* table = factory.GetTables().FindLayer(level, y);
        const std::uint32_t rows = table ? table->rowCount : 0;
        dump.Line("layer " + std::to_string(y) + " rows " + std::to_string(rows));
        for (std::uint32_t i = 0; i < rows; ++i) {
            const ContentRow& row = table->rows[i];
            // Rows of a layer occupy consecutive slots starting at the table's firstSlot.
            Kivo::GameObject* object = factory.GetObjectSlot(table->firstSlot + i);
            const char* kind = KindName(row.kind);
            // An empty slot is written with the row's own kind and name, so the snapshot shows
            // which row produced nothing.
            if (!object) {
                dump.Line("object " + std::to_string(row.number) + " " + kind + " " + Quote(row.name) + " missing");
                continue;
            }
            // The kind as the object is, so that a wrong object shows.
            if (dynamic_cast<const Kivo::Sprite*>(object)) kind = "sprite";
            else if (dynamic_cast<const Kivo::Text*>(object)) kind = "text";
            else if (dynamic_cast<const Kivo::Sound*>(object)) kind = "sound";
            else if (dynamic_cast<const Kivo::ParticleSystem*>(object)) kind = "particles";
            else kind = object->GetClassName();
            dump.Line("object " + std::to_string(row.number) + " " + kind + " " + Quote(object->GetName().View()));
            // The layer is the index of the factory layer the object belongs to, or -1 when it is
            // in none of them.
            std::int32_t index = -1;
            for (std::uint32_t l = 0; l < MyLevelFactory::kLayersCount; ++l)
                if (factory.layers[l] && object->GetLayer() == factory.layers[l]) index = static_cast<std::int32_t>(l);
            dump.Field("layer", std::to_string(index));
            // An object of another class gets only its header and layer line.
            if (const auto* sprite = dynamic_cast<const Kivo::Sprite*>(object)) dump.Sprite(*sprite);
            else if (const auto* text = dynamic_cast<const Kivo::Text*>(object)) dump.Text(*text);
            else if (const auto* sound = dynamic_cast<const Kivo::Sound*>(object)) dump.Sound(*sound);
            else if (const auto* system = dynamic_cast<const Kivo::ParticleSystem*>(object)) dump.Particles(*system);
        }
    }
    return dump.Text();
}

// Returns an empty string when the two texts match line for line, and otherwise one message about
// the first difference.
std::string CompareSnapshots(std::string_view expected, std::string_view actual, bool client) {
    std::vector<std::string> want;
    for (std::string_view line : Lines(expected)) {
        // A client run expects no collision or body on any object, so those expected lines are
        // replaced before comparing.
        if (client && line.starts_with("  collision ")) want.emplace_back("  collision none");
        else if (client && line.starts_with("  body ")) want.emplace_back("  body none");
        else want.emplace_back(line);
    }
    const std::vector<std::string_view> got = Lines(actual);
    std::string_view where = "the level";
    // The loop runs to the end of the longer text; the shorter side reads "(end)" past its last
    // line.
    for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
        const std::string_view w = i < want.size() ? std::string_view(want[i]) : std::string_view("(end)");
        const std::string_view g = i < got.size() ? got[i] : std::string_view("(end)");
        if (w == g) {
            // Matching header lines update the context, so a message names the nearest object,
            // layer or level above the difference.
            if (w.starts_with("object ") || w.starts_with("layer ") || w.starts_with("level ")) where = want[i];
            continue;
        }
        std::string message = std::string(where) + ": field " + std::string(FieldName(w.starts_with("  ") ? w : g)) +
                              ": expected \"" + std::string(w) + "\", got \"" + std::string(g) + "\" (line " +
                              std::to_string(i + 1) + ")";
        return message;
    }
    return std::string();
}

std::string CheckLevelSnapshot(const MyLevelFactory& factory, std::uint32_t level, bool client) {
    const char* expected = factory.GetTables().FindSnapshot(level);
    // A level with no stored snapshot is reported as a failure, not as a match.
    if (!expected) return "no snapshot of level " + std::to_string(level) + " in the tables";
    return CompareSnapshots(expected, DumpLevel(factory, level), client);
}

}  // namespace GameContent
