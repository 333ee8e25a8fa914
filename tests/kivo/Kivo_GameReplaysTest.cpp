// Input replays in a running Game with a scripted input back-end: the
// replay-data bytes, playback and its end, the stop key, empty and missing
// data, and a 300-frame recording played back frame for frame.

#include "KivoPhysicsTestSupport.h"
#include "KivoTestSupport.h"

#include "../support/FakeInputBackend.h"
#include "Core_MemoryFile.h"
#include "Kivo_ParticleEmitter.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Random.h"
#include "Kivo_TestMode.h"
#include "Math_Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace KivoTest;
using Bytes = std::vector<unsigned char>;

constexpr std::uint8_t kVkA = 0x41;
constexpr std::uint8_t kVkEscape = 0x1B;
constexpr std::uint8_t kVkRight = 0x27;

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

std::string Hex(const Bytes& bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof(buffer), "%02x ", b);
        out += buffer;
    }
    return out;
}

template <typename T>
void Put(Bytes& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// A running game over a scripted back-end (installed first, so the game's
// keyboard and mouse read it), the keyboard's start-up wait cancelled and
// the cursor settled.
struct ReplayGame {
    FakeInputBackend input;
    RunningGame running;
    TestGame& game = running.game;
    std::vector<std::string> seen;  // per stepped frame: key A as the game sees it

    ReplayGame() {
        input.cursorX = 150;
        input.cursorY = 260;
        game.GetKeyboard()->CancelResetWait();
        game.onUpdate = [this] {
            const Input::Keyboard& keys = *game.GetKeyboard();
            seen.push_back(std::string(keys.IsPressed(Input::Key::A) ? "A held" : "A up") +
                           (keys.IsTriggered(Input::Key::A) ? ", triggered" : ""));
        };
        game.Step(0.01f);
        game.Step(0.01f);
    }
    std::filesystem::path Saves(const std::string& name) const { return running.folder.folder.Root() / "Saves" / name; }
    // The dt the game's OnUpdate hook got in the last stepped frame.
    float LastDt() {
        float dt = -1.0f;
        for (const std::string& entry : TakeLog())
            if (entry.rfind("game OnUpdate ", 0) == 0) dt = std::stof(entry.substr(14));
        return dt;
    }
};

// Two captured frames write one record, byte for byte; playing it back
// feeds the game that record's keys and dt, then the state from before the
// playback comes back.
TEST(GameReplaysTest, RecordingBytesPlaybackAndItsEnd) {
    ReplayGame g;
    g.game.ReplayRecordingStart("two");
    g.input.held[kVkA] = 1;
    g.input.buttons[0] = true;
    g.game.Step(0.25f);  // start state saved, frame 1 captured
    ASSERT_EQ(g.seen.back(), "A held, triggered");
    g.input.held[kVkA] = 0;
    g.input.buttons[0] = false;
    g.game.Step(0.5f);  // frame 2 captured (and dropped from the file)
    g.game.ReplayRecordingStop();
    g.game.Step(0.01f);
    EXPECT_FALSE(g.game.IsRecording());

    Bytes expected;
    Put<std::uint32_t>(expected, 1);
    expected.push_back(1);  // keyboard changed
    Put<std::uint32_t>(expected, 1);
    expected.push_back(kVkA);
    Put<std::uint32_t>(expected, 1);
    for (std::uint8_t b : {1, 1, 1, 1, 0}) expected.push_back(b);  // pressed, triggered, held before, down, up
    expected.push_back(1);  // mouse changed: every button is listed
    Put<std::uint32_t>(expected, 3);
    for (std::uint8_t b : {0, 1, 2}) expected.push_back(b);
    Put<std::uint32_t>(expected, 3);
    for (std::uint8_t b : {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) expected.push_back(b);
    Put<std::int32_t>(expected, g.input.cursorX);  // the cursor in screen pixels
    Put<std::int32_t>(expected, g.input.cursorY);
    Put<float>(expected, 0.25f);
    EXPECT_EQ(Hex(ReadBytes(g.Saves("two_replayData"))), Hex(expected));
    EXPECT_TRUE(std::filesystem::exists(g.Saves("two_gameSaved")));

    // Before playing, the game goes on to level 1; the playback runs in
    // level 0 with the recorded key and dt whatever the real keyboard does.
    g.game.GoToLevel(1u);
    g.game.Step(0.01f);
    g.input.held[kVkA] = 0;
    g.seen.clear();
    TakeLog();
    g.game.ReplayStart("two");
    g.game.Step(0.01f);
    EXPECT_EQ(g.game.GetCurrentLevelIndex(), 0u);
    EXPECT_EQ(g.seen.back(), "A held, triggered");
    EXPECT_EQ(g.LastDt(), 0.25f);
    EXPECT_TRUE(g.game.GetMouse()->IsPressed(0));
    EXPECT_FALSE(g.game.IsReplaying());  // its only record was played
    g.game.Step(0.01f);
    EXPECT_EQ(g.game.GetCurrentLevelIndex(), 1u);
    EXPECT_EQ(g.LastDt(), 0.01f);
    EXPECT_TRUE(std::filesystem::exists(g.Saves("gameSaved_OnReplayStart")));
}

// A save taken during a recording carries the recording flag, but loading
// it never records: frames are not captured without limit afterwards, and a
// stop writes nothing (and never under a name expanded twice). A recording
// under way when a save is loaded is discarded with a message.
TEST(GameReplaysTest, LoadingASaveNeverRecords) {
    ReplayGame g;
    g.game.ReplayRecordingStart("rec");
    g.game.Step(0.01f);
    g.game.SaveGame("during");
    for (int i = 0; i < 5; ++i) g.game.Step(0.01f);
    g.game.ReplayRecordingStop();
    g.game.Step(0.01f);
    ASSERT_TRUE(std::filesystem::exists(g.Saves("rec_replayData")));
    ASSERT_TRUE(std::filesystem::exists(g.Saves("during")));
    const auto files = [&g] {
        return std::distance(std::filesystem::directory_iterator(g.Saves("")), std::filesystem::directory_iterator());
    };
    const auto before = files();

    g.game.LoadGame("during");
    g.game.Step(0.01f);
    EXPECT_FALSE(g.game.IsRecording());
    const std::size_t frames = g.game.GetReplayFrames().size();
    for (int i = 0; i < 100; ++i) g.game.Step(0.01f);
    EXPECT_EQ(g.game.GetReplayFrames().size(), frames);
    g.game.ReplayRecordingStop();
    g.game.Step(0.01f);
    EXPECT_EQ(files(), before);

    // The recording's own start save loads without recording too.
    g.game.LoadGame("rec_gameSaved");
    g.game.Step(0.01f);
    EXPECT_FALSE(g.game.IsRecording());

    // A recording cut short by a load: nothing is written, and it says so.
    g.game.ReplayRecordingStart("cut");
    for (int i = 0; i < 3; ++i) g.game.Step(0.01f);
    ASSERT_TRUE(g.game.IsRecording());
    testing::internal::CaptureStderr();
    g.game.LoadGame("during");
    g.game.Step(0.01f);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(g.game.IsRecording());
    EXPECT_NE(said.find("\"cut\" is discarded"), std::string::npos) << said;
    g.game.ReplayRecordingStop();
    g.game.Step(0.01f);
    EXPECT_FALSE(std::filesystem::exists(g.Saves("cut_replayData")));

    // A later recording writes under its own name.
    g.game.ReplayRecordingStart("next");
    g.game.Step(0.01f);
    g.game.Step(0.01f);
    g.game.ReplayRecordingStop();
    g.game.Step(0.01f);
    EXPECT_TRUE(std::filesystem::exists(g.Saves("next_replayData")));
}

// The stop key ends a playback in the frame it is pressed: that frame runs
// with its own dt and no recorded input, and the next one is back where the
// playback started.
TEST(GameReplaysTest, StopKeyEndsPlaybackInItsFrame) {
    ReplayGame g;
    g.game.ReplayRecordingStart("long");
    for (int i = 0; i < 6; ++i) {
        g.input.held[kVkA] = 1;
        g.game.Step(0.125f);
    }
    g.input.held[kVkA] = 0;
    g.game.ReplayRecordingStop();
    g.game.Step(0.01f);
    g.game.GoToLevel(2u);
    g.game.Step(0.01f);

    g.game.ReplayStart("long");
    g.game.Step(0.01f);
    EXPECT_TRUE(g.game.IsReplaying());
    EXPECT_EQ(g.LastDt(), 0.125f);
    g.input.held[kVkEscape] = 1;
    g.seen.clear();
    g.game.Step(0.02f);
    EXPECT_FALSE(g.game.IsReplaying());
    EXPECT_EQ(g.LastDt(), 0.02f);
    EXPECT_EQ(g.seen.back(), "A up");  // the keyboard was reset
    EXPECT_EQ(g.game.GetReplayFrameIndex(), 1);
    g.input.held[kVkEscape] = 0;
    g.game.Step(0.01f);
    EXPECT_EQ(g.game.GetCurrentLevelIndex(), 2u);
}

// A recording stopped before anything was captured, a data file that is
// empty, missing or counts more than it holds: no crash, nothing injected.
TEST(GameReplaysTest, EmptyAndMissingReplayData) {
    ReplayGame g;
    // Started and stopped in one frame: the write replaces the save request
    // and writes a count of 0, not 2^32 - 1.
    g.game.ReplayRecordingStart("none");
    g.game.ReplayRecordingStop();
    g.game.Step(0.01f);
    EXPECT_EQ(ReadBytes(g.Saves("none_replayData")), Bytes(4, 0));
    // Without its start state the playback is called off.
    g.game.ReplayStart("none");
    g.game.Step(0.01f);
    EXPECT_FALSE(g.game.IsReplaying());
    EXPECT_NE(g.game.GetCurrentLevel(), nullptr);

    g.game.ReplayRecordingStart("base");
    g.game.Step(0.01f);
    g.game.ReplayRecordingStop();
    g.game.Step(0.01f);
    EXPECT_EQ(ReadBytes(g.Saves("base_replayData")), Bytes(4, 0));  // one capture, the last is dropped

    Bytes huge;
    Put<std::uint32_t>(huge, 0xFFFFFFFFu);
    huge.push_back(0);
    struct Case {
        const char* name;
        bool write;
        Bytes data;
    };
    const Case cases[] = {{"empty", true, {}}, {"missing", false, {}}, {"huge count", true, huge}, {"zero", true, Bytes(4, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(g.Saves("base_gameSaved"), g.Saves(std::string(c.name) + "_gameSaved"),
                                   std::filesystem::copy_options::overwrite_existing);
        if (c.write) WriteBytes(g.Saves(std::string(c.name) + "_replayData"), c.data);
        g.game.GoToLevel(1u);
        g.game.Step(0.01f);
        TakeLog();
        g.game.ReplayStart(c.name);
        g.game.Step(0.03f);
        EXPECT_FALSE(g.game.IsReplaying());
        EXPECT_TRUE(g.game.GetReplayFrames().empty());
        EXPECT_EQ(g.LastDt(), 0.03f);  // nothing injected
        g.game.Step(0.01f);
        EXPECT_EQ(g.game.GetCurrentLevelIndex(), 1u);
    }
}

// A toy level whose play draws random numbers (a particle system, and a
// game hook that moves objects by the keys and by Kivo::RandomInteger):
// 300 recorded frames of scripted input, played back, give the same state
// frame for frame.
TEST(GameReplaysTest, PlaybackRepeatsTheRecordingFrameForFrame) {
    ReplayGame g;
    Kivo::Layer& layer = g.running.Layer();
    SmartPointer<Kivo::ParticleSystem> sparks(ENGINE_NEW Kivo::ParticleSystem("", 40, 50.0f, {0.0f, 0.0f}));
    sparks->SetEmitter(ENGINE_NEW Kivo::DiskEmitter({0.0f, 0.0f}, 20.0f));
    layer.AddGameObject(sparks.Get());
    for (const char* name : {"walker", "jumper"}) {
        SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
        object->SetName(name);
        layer.AddGameObject(object.Get());
    }
    g.game.Step(0.01f);

    // The test mode's per-frame hash of every object, with the random
    // source (which every particle emitted draws from).
    const auto hash = [&g] { return Kivo::TestMode::HashObjects(g.game) ^ Math::GetRandomState(); };
    std::vector<std::uint64_t>* hashes = nullptr;
    g.game.onPostCollision = [&] {
        Kivo::Layer::ObjectList objects;
        g.game.GetCurrentLevel()->GetLayer(0u)->GetGameObjects(objects);
        const Input::Keyboard& keys = *g.game.GetKeyboard();
        for (const auto& object : objects) {
            const std::string name = object->GetName().ToStdString();
            if (name == "walker" && keys.IsPressed(34)) object->SetPositionX(object->GetPosition().x + 1.0f + Kivo::RandomInteger(3));
            if (name == "jumper" && keys.IsTriggered(Input::Key::Space) && Kivo::RandomInteger(2) == 0)
                object->SetRotationAngle(object->GetRotationAngle() + 15.0f);
        }
        if (hashes) hashes->push_back(hash());
    };

    std::vector<std::uint64_t> recorded, played;
    hashes = &recorded;
    g.game.ReplayRecordingStart("toy");
    for (int frame = 1; frame <= 300; ++frame) {
        g.input.held[kVkRight] = frame >= 20 && frame < 260;
        g.input.held[0x20] = frame % 40 == 0;  // space
        g.game.Step(1.0f / 60.0f + 0.0001f * static_cast<float>(frame % 7));
    }
    g.input.held[kVkRight] = g.input.held[0x20] = 0;
    g.game.ReplayRecordingStop();
    hashes = nullptr;
    g.game.Step(0.01f);
    ASSERT_EQ(recorded.size(), 300u);

    hashes = &played;
    g.game.ReplayStart("toy");
    for (int frame = 1; frame <= 299; ++frame) g.game.Step(1.0f / 30.0f);
    hashes = nullptr;
    EXPECT_FALSE(g.game.IsReplaying());
    ASSERT_EQ(played.size(), 299u);
    for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], recorded[i]) << "frame " << i + 1;
    EXPECT_NE(recorded.front(), recorded.back());
}

// The replay-data reader on crafted records: counts beyond the file, flags
// other than 0 and 1, and dt that is not a finite non-negative number fail.
TEST(GameReplaysTest, ReplayDataReaderRefusesDamagedRecords) {
    const auto frame = [](std::uint8_t keyboardFlag, float dt) {
        Bytes out;
        Put<std::uint32_t>(out, 1);
        out.push_back(keyboardFlag);
        if (keyboardFlag == 1) {
            Put<std::uint32_t>(out, 1);
            out.push_back(kVkA);
            Put<std::uint32_t>(out, 1);
            for (int i = 0; i < 5; ++i) out.push_back(1);
        }
        out.push_back(0);
        Put<std::int32_t>(out, 3);
        Put<std::int32_t>(out, 4);
        Put<float>(out, dt);
        return out;
    };
    Bytes moreRecords = frame(1, 0.5f);
    moreRecords[10] = 0xFF;  // the record count
    Bytes cut = frame(1, 0.5f);
    cut.pop_back();
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
    };
    const Case cases[] = {
        {"good", frame(1, 0.5f), true},        {"flag 2", frame(2, 0.5f), false},
        {"negative dt", frame(0, -1.0f), false}, {"nan dt", frame(0, std::nanf("")), false},
        {"record count too big", moreRecords, false}, {"cut", cut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::MemoryFile file(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        Kivo::Game::ReplayFrameList frames;
        EXPECT_EQ(Kivo::Game::ReadReplayFrames(file, frames), c.ok);
        if (c.ok) {
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0].keyCodes, Input::KeyCodeList{kVkA});
            EXPECT_EQ(frames[0].mouse.currentX, 3);
            EXPECT_EQ(frames[0].dt, 0.5f);
        } else {
            EXPECT_TRUE(frames.empty());
        }
    }
}

}  // namespace
