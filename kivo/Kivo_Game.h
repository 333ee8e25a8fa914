#pragma once
// Kivo::Game: the framework's application object and the owner of every
// engine. A game derives from it, hands it a level factory and its settings,
// and overrides the hooks. Exactly one Game exists at a time; every
// framework class reaches it through GetGame.
//
// Construction, in order: the rendering application (window, input,
// renderer); the HUD; the Game becomes the current one; the level factory,
// last time = now and frame time 0; the scene graph on the renderer; the
// starting level index (0 when it is not below the level count); the
// collision and physics engines; the sound engine (default device, a 30 ms
// streaming interval, distance model 2: inverse clamped); the network
// manager (offline). The "Saves" folder under the executable's directory is
// made when it is missing.
//
// Update (each main-loop frame): the first frame builds the level (game
// OnStart, then level OnStart) and does not step; every later frame runs
// Step with the duration of the previous whole frame, measured on the engine
// clock. Step runs the frame in one fixed order:
//    1-3  pending file work (save games and replays)
//    4    request back to idle
//    5    a pending level switch (ChangeLevel)
//    6    mouse update (not while a replay plays)
//    7    keyboard update
//    8    replayed input
//    9    HUD update
//   10    replay capture
//   11    OnUpdate
//   12    the level's update (its hook, then each layer: queues, objects)
//   13    AfterUpdate, then BeforePhysics, on every live object
//   14    physics update
//   15    collision update
//   16    OnPostCollision
//   17    physics post-collision update (contacts)
//   18    network: remote keyboards, then the manager's update
//   19    the online-session list
//   20    objects' transforms into their scene nodes
//   21    scene-graph update
//   22    back buffer cleared with the level's colour, when the level asks
//   23    every viewport of the level renders
//   24    HUD render
// Steps 12 to 23 run only with a current level; after step 5 there always is
// one.
//
// The pause switch (SetPaused, read after OnUpdate): a paused frame stands
// the world still. Step 12 runs without the level's hook and without any
// object's update (no lifetime, OnUpdate or script): each layer only serves
// its queues and has every live object push its opacity and colour to its
// node, and the audio listener and the jukebox go on; steps 13 to 17 (the
// per-object passes, physics, collision, OnPostCollision and contacts) are
// skipped. Everything else runs: input, OnUpdate, level switches, network,
// transforms, the scene graph (sprite animations go on) and drawing. The
// switch is off unless set and stays as set across level switches.
//
// A level switch is only requested during a frame (the GoTo operations and
// RestartLevel; the last request of a frame wins) and is performed at step 5
// of the next frame: HUD reset; the old level's objects end, the level ends,
// is cleared and released; the collision, physics and audio engines, the
// keyboard and the mouse are reset; the collision assets are freed; the
// factory is reset; object ids restart; the factory builds the new level,
// the switch request is cleared and the new level starts (a request its
// OnStart makes is kept for the next frame). When the factory answers no
// level, the game goes back to the level it came from and says so on
// stderr.
//
// Shutdown: HUD deleted; network shut down; the level's objects end, the
// level ends, the game ends, the level is cleared and released; collision
// assets freed; factory released; managed objects released; then the network
// manager, the sound, physics and collision engines. Engine accessors answer
// null once their engine is gone.

#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_RenderingApplication.h"
#include "Kivo_KivBroadcast.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_ManagedObjects.h"
#include "Math_Color.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Audio {
class SoundEngine;
}
namespace Collision2D {
class CollisionActor;
class CollisionEngine;
}  // namespace Collision2D
namespace Engine {
class SceneGraph;
}
namespace GUI {
class HUD;
}
namespace Physics2D {
class PhysicsEngine;
}

namespace Kivo {

class GameObject;
class KivNet;
class KivPlayer;
class NetMessage;

class Game : public Engine::RenderingApplication {
public:
    // Pending file work of the next frame.
    enum Request : std::int32_t { kRequestIdle = 0, kRequestSave = 1, kRequestLoad = 2, kRequestWriteReplay = 3, kRequestReplayStart = 4 };

    // The game passes {1280, 768, 85, 0, full screen, vertical sync}. Tests
    // may give the rendering parts.
    Game(const Core::SmartPointer<LevelFactory>& factory, const Engine::ApplicationSettings& settings,
         std::uint32_t startingLevelIndex, const Engine::RenderingParts& parts = Engine::RenderingParts());
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The frame (see above).
    void Update() override;
    void Step(float dt);
    // Runs once; the destructor runs it when the main loop did not.
    void Shutdown() override;

    // ---- hooks

    // Once, before the first level's OnStart.
    virtual void OnStart() {}
    // Once at shut-down, after the level's OnEnd (only when there is a level).
    virtual void OnEnd() {}
    // Every frame after the HUD update.
    virtual void OnUpdate(float dt) { (void)dt; }
    // Asked for every contact between two objects; the default sets
    // restitution 0.3 and friction 0.5 and accepts it.
    virtual bool OnContact(GameObject* a, GameObject* b, float* restitution, float* friction);
    // Between the collision step and the physics post-collision step.
    virtual void OnPostCollision(float dt) { (void)dt; }
    // A player asks to join; false refuses.
    virtual bool OnPlayerConnecting(KivPlayer* player) {
        (void)player;
        return true;
    }
    virtual void OnConnectionResult(std::int32_t result) { (void)result; }
    virtual void OnSessionJoined() {}
    virtual void OnSessionStarted() {}
    virtual void OnSessionLost() {}
    virtual void OnPlayerJoined(KivPlayer* player) { (void)player; }
    virtual void OnPlayerLeft(KivPlayer* player) { (void)player; }
    virtual void OnTextMessage(std::int32_t senderId, const Core::String& text) {
        (void)senderId;
        (void)text;
    }
    virtual void OnDataMessage(KivPlayer* sender, std::int32_t value, std::int32_t size, const void* data) {
        (void)sender;
        (void)value;
        (void)size;
        (void)data;
    }

    // ---- the game and its folders

    // The current Game, or null.
    static Game* GetGame();
    // Scripts see the game with the metatable "Game"
    // (Kivo_ScriptTable_Game.cpp).
    int PushToLua(lua_State* state) override;
    // The executable's directory without a trailing separator; every resource
    // and save path is this followed by a backslash path.
    static Core::String GetDirectory();
    static Core::String GetExecutableName();
    // The executable's name less a final ".exe" (compared case-sensitively).
    static Core::String GetExecutableNameNoExtension();
    static Core::String RemoveExeExtension(const Core::String& name);
    // The files of "\Saves" (no folders, no hidden names) whose names end
    // neither with "_GAMESAVED" nor "_REPLAYDATA" (ignoring case), in listing
    // order.
    static std::vector<Core::String> GetSavedGames();
    // The files of "\Saves" whose names end with "_REPLAYDATA" (ignoring
    // case), with that ending removed.
    static std::vector<Core::String> GetReplayFiles();

    // ---- engines and state (null once shut down)

    // The current Game's engines and scene graph; null without a Game or once
    // shut down.
    static Collision2D::CollisionEngine* CurrentCollisionEngine();
    static Physics2D::PhysicsEngine* CurrentPhysicsEngine();
    static Audio::SoundEngine* CurrentSoundEngine();
    static Engine::SceneGraph* CurrentSceneGraph();

    Collision2D::CollisionEngine* GetCollisionEngine() const { return collisionEngine_.get(); }
    Physics2D::PhysicsEngine* GetPhysicsEngine() const { return physicsEngine_.Get(); }
    Audio::SoundEngine* GetSoundEngine() const { return soundEngine_.get(); }
    KivNet* GetNetwork() const { return network_.get(); }
    Engine::SceneGraph* GetSceneGraph() const { return sceneGraph_.Get(); }
    GUI::HUD* GetHUD() const { return hud_.get(); }
    Level* GetCurrentLevel() const { return level_.Get(); }
    std::uint32_t GetCurrentLevelIndex() const { return currentLevelIndex_; }
    std::uint32_t GetStartingLevelIndex() const { return startingLevelIndex_; }
    // The factory's count, 0 once the factory is released.
    std::uint32_t GetLevelsCount() const;
    LevelFactory* GetLevelFactory() const { return factory_.Get(); }
    std::uint32_t GetResolutionWidth() const { return resolutionWidth_; }
    std::uint32_t GetResolutionHeight() const { return resolutionHeight_; }
    // Milliseconds of the previous whole frame (0 before the first).
    double GetFrameTime() const { return frameTime_; }

    // ---- window and sound

    void SetTitle(const Core::String& title);
    Core::String GetTitle();
    void SetIcon(const Core::String& path);
    Core::String GetIcon();
    // Clamped to 0..10; non-finite values are ignored.
    void SetMasterVolume(float volume);
    float GetMasterVolume() const;

    // ---- level switching

    void GoToLevel(const Core::String& name);
    // Accepted when the index is below the level count.
    void GoToLevel(std::uint32_t index);
    void GoToNextLevel();
    void GoToPreviousLevel();
    void GoToLastLevel();
    void GoToFirstLevel();
    void GoToStartingLevel();
    void RestartLevel();
    bool IsLevelSwitchPending() const { return switchPending_; }

    // ---- pause (see the frame above)

    void SetPaused(bool paused) { paused_ = paused; }
    bool IsPaused() const { return paused_; }
    std::uint32_t GetNextLevelIndex() const { return nextLevelIndex_; }

    // The collision actors of the current level, owned by the game and freed
    // at the next switch and at shut-down. AddCollisionAssets is the same
    // operation under the name the level builders use.
    void AddCollisionAsset(Collision2D::CollisionActor* actor);
    void AddCollisionAssets(Collision2D::CollisionActor* actor) { AddCollisionAsset(actor); }
    void ClearCollisionAssets();
    const std::vector<Collision2D::CollisionActor*>& GetCollisionAssets() const { return collisionAssets_; }

    // ---- contacts

    // The process-wide one-way flag the contact hook may set.
    static void SetOneWayCollision(bool oneWay);
    static bool GetOneWayCollision();
    // The physics engine's contact-list callback, `game` the Game
    // (Kivo_GameContacts.cpp). For every rigid body with an owner object, in
    // body order: each point of each segment and circle sub-contact of the
    // owner's shape contacts with other objects, then each point of its
    // static segment and circle contacts, is put to OnContact (restitution
    // 0.3 and friction 0.5 preset, the one-way flag cleared; no second
    // object for static geometry); an accepted point becomes one
    // Physics2D::Contact against the other object's body (none when the
    // hook set the one-way flag) or the static body. Bodies without an
    // owner are skipped.
    static void BuildContactList(Physics2D::PhysicsEngine* engine, void* game);

    // ---- network

    // The callback the multiplayer manager calls on the main thread: hands
    // the event to the hook of its kind. False without a Game or a message;
    // for a join request, the hook's answer.
    static bool DispatchNetworkEvent(NetMessage* message);
    // Shuts the manager down and initialises it as a client that listens for
    // sessions on the discovery port; the id is the one sessions of this
    // game announce. False when the manager cannot be initialised.
    bool NetworkStart(const Core::String& networkId);
    // Shuts the manager down and hosts a session.
    bool HostNetworkGame(const Core::String& sessionName, const Core::String& playerName,
                         const Core::String& password, std::int32_t maxPlayers);
    // Joins a heard session (the manager must have been started as a client).
    bool JoinNetworkGame(const Core::String& playerName, const KivBroadcast& session, const Core::String& password);
    bool NetworkShutdown();
    bool IsNetworkGame() const;
    bool IsNetworkServer() const;
    // The discovery port and listen port the network operations use (3000
    // and 0 unless changed, which tests do to keep to ports of their own).
    void SetNetworkPorts(int discoveryPort, int listenPort) {
        discoveryPort_ = discoveryPort;
        listenPort_ = listenPort;
    }
    std::size_t GetOnlineSessionsCount() const { return onlineSessions_.size(); }
    // A copy of the session at that index; null beyond the list.
    const KivBroadcast* GetOnlineSession(std::size_t index) const;

    // ---- managed objects

    // Held by a counted reference each and released at shut-down, before
    // the engines (an object held elsewhere too lives on). Nothing for null
    // or the game itself.
    void AddManagedObject(Core::Object* object, const Core::String& name);
    std::size_t GetManagedObjectsCount() const { return managed_.Size(); }

    // ---- save games (Kivo_GameSaves.cpp)
    //
    // Requested during a frame, served at step 3 of the next one; the later
    // request of a frame replaces the earlier. Names are plain file names of
    // the "Saves" folder (no separators, drives or ".."): anything else, and
    // any request in a network game, is refused and changes nothing. A save
    // is atomic: a failed one keeps the previous file and says so on stderr.
    // A load reads the whole file first; an empty or plainly foreign file is
    // refused before the running game is touched, and a stream that turns
    // out short or corrupt once the game was torn down rebuilds the current
    // level from the factory, as RestartLevel would, so the game never runs
    // without a level.
    void SaveGame(const Core::String& name);
    void LoadGame(const Core::String& name);
    // The save stream: the collision assets (u32 count, then each actor),
    // the collision engine, the level (object reference), the frame time
    // (f64), resolution width and height, current, starting and next level
    // index (u32 each), the switch, one-way and recording flags (a byte
    // each), the HUD, the window title, the active camera (reference), the
    // object id counter (i32), whether the physics engine's contact-list
    // callback and its data are the framework's (i32 each), the physics
    // engine (reference), the state of the random source (u32), and the
    // collision actors of the objects' collision objects (u32 count, then
    // u32 collision id and u32 asset index each; a load fails on an index
    // outside the assets or an id that names no dynamic object). A game
    // that overrides these calls them first and appends its own fields.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // ---- input replays (Kivo_GameReplays.cpp)
    //
    // A replay named N is N_gameSaved (the state the recording started
    // from) and N_replayData: u32 F, then F frames, each: byte keyboard
    // changed; when 1, u32 n, n key codes, u32 m, m 5-byte key records;
    // byte mouse changed; when 1, the button codes and records likewise;
    // i32 cursor x, i32 cursor y; f32 dt. F is the captured frames less the
    // last (never below 0).
    struct ReplayFrame {
        bool keyboardChanged = false;
        bool mouseChanged = false;
        Input::MouseChangeState mouse;
        Input::KeyCodeList keyCodes;
        Input::KeyRecordList keyRecords;
        Input::ButtonList buttons;
        Input::ButtonRecordList buttonRecords;
        float dt = 0.0f;
    };
    using ReplayFrameList = std::vector<ReplayFrame>;

    // A save game keeps whether it was taken during a recording, but loading
    // one never starts a recording: a recording under way when a save game
    // is loaded (not a replay's start) is discarded with a message, since
    // the frames it captured no longer lead from its start state.
    void ReplayRecordingStart(const Core::String& name);
    void ReplayRecordingStop();
    // Saves the running state to "gameSaved_OnReplayStart", loads
    // N_gameSaved and plays N_replayData back; nothing in a network game.
    void ReplayStart(const Core::String& name);
    // Ends a playback: the state from before it comes back at the next frame.
    void EndReplay();
    const ReplayFrameList& GetReplayFrames() const { return replayFrames_; }
    std::int32_t GetReplayFrameIndex() const { return replayFrameIndex_; }
    // The replay-data record: all but the last frame.
    static void WriteReplayFrames(Core::File& file, const ReplayFrameList& frames);
    // Appends the frames of a record; the count is capped by what the file
    // holds. False (the file failed) on a short or corrupt record; the frames
    // read before the fault are kept.
    static bool ReadReplayFrames(Core::File& file, ReplayFrameList& frames);

    // ---- pending file work

    std::int32_t GetRequest() const { return request_; }
    bool IsReplaying() const { return replaying_; }
    bool IsRecording() const { return recording_; }

protected:
    // Step 5.
    void ChangeLevel();
    // Step 3: serves a save, a load or a replay start.
    void ProcessSaveLoadRequests();
    // Tears the running game down before a load: a level switch without the
    // new level.
    void PrepareLoad();
    // Steps 1, 2, 8 and 10.
    void WritePendingReplay();
    void ReadPendingReplay();
    void InjectReplayInput(float* dt);
    void CaptureReplayInput(float dt);

private:
    // The factory's level of `index`, which becomes the current level index;
    // `fresh` first frees the collision assets, resets the factory and
    // restarts object ids (a switch). On a null answer (reported on stderr)
    // the engines and assets the attempt left are cleared.
    Core::SmartPointer<Level> BuildLevel(std::uint32_t index, bool fresh);
    // BuildLevel of `index`, else (fresh) of `fallback`, else of 0.
    Core::SmartPointer<Level> BuildLevelOrFallBack(std::uint32_t index, std::uint32_t fallback, bool fresh);
    void ResetEnginesForSwitch();
    // The old level's objects and the level end and go; the HUD, the
    // engines, the keyboard and the mouse are reset.
    void TearDownLevel();
    enum class LoadResult { kNotOpened, kRefused, kLoaded, kRebuilt };
    LoadResult LoadFromFile(const Core::String& path);
    // Writes the game into `path`; false (reported on stderr) when the save
    // did not land.
    bool SaveToFile(const Core::String& path);
    static Core::String SavePath(const Core::String& name);
    // Sets the request and `path` to the save folder's `name`; false (and
    // nothing set) in a network game or for a name that is not plain.
    bool RequestFile(std::int32_t request, const Core::String& name, Core::String& path);
    void RefreshOnlineSessions();

    ManagedObjects managed_;
    Core::SmartPointer<LevelFactory> factory_;
    std::vector<KivBroadcast> onlineSessions_;
    Core::SmartPointer<Engine::SceneGraph> sceneGraph_;
    std::unique_ptr<Collision2D::CollisionEngine> collisionEngine_;
    Core::SmartPointer<Physics2D::PhysicsEngine> physicsEngine_;
    std::unique_ptr<Audio::SoundEngine> soundEngine_;
    std::unique_ptr<KivNet> network_;
    int discoveryPort_ = 3000;
    int listenPort_ = 0;
    Core::SmartPointer<Level> level_;
    double lastTime_ = 0.0;
    double frameTime_ = 0.0;
    std::uint32_t resolutionWidth_ = 0;
    std::uint32_t resolutionHeight_ = 0;
    std::uint32_t currentLevelIndex_ = 0;
    std::uint32_t startingLevelIndex_ = 0;
    std::uint32_t nextLevelIndex_ = 0;
    bool switchPending_ = false;
    std::int32_t request_ = kRequestIdle;
    std::vector<Collision2D::CollisionActor*> collisionAssets_;
    bool recording_ = false;
    bool replaying_ = false;
    Core::String savePath_;
    Core::String loadPath_;
    // The name the recording was started under, and the replay-data file
    // of the recording being written or of the replay being played.
    Core::String replayName_;
    Core::String replayPath_;
    ReplayFrameList replayFrames_;
    std::int32_t replayFrameIndex_ = 0;
    std::unique_ptr<GUI::HUD> hud_;
    bool started_ = false;
    bool shutDown_ = false;
    bool firstFrameDone_ = false;  // the test mode's first frame does not step
    bool paused_ = false;
};

// Gives every rigid body of `engine` both game-object callbacks again and
// its owner: the object of the level (live, or waiting to be added or
// removed) whose rigid body id names it; a body no object names is left
// without an owner. What a load calls once the engines are read back.
void LinkRigidBodyCallbacks(Physics2D::PhysicsEngine& engine, const Level* level);

// Which collision asset each game object's dynamic collision object takes
// its shapes from: (collision id, index into the game's assets) pairs. A
// collision object keeps no actor in its own record.
using CollisionActorLinks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
// The pairs of the level's objects (live, or waiting to be added or removed)
// whose dynamic collision object has one of `assets` as its actor.
CollisionActorLinks GatherCollisionActorLinks(const Level* level,
                                              const std::vector<Collision2D::CollisionActor*>& assets);
// Makes every such object the owner of its collision object again and gives
// a dynamic one its actor back (at its saved animation and frame). What a
// load calls once the level is read back; `links` has been checked.
void LinkCollisionObjects(const Level* level, const CollisionActorLinks& links,
                          const std::vector<Collision2D::CollisionActor*>& assets);

}  // namespace Kivo
