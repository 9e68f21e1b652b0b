#pragma once
// One timed line of a level script as the level runs it: a common head (time, type, ALT
// block) and a payload whose layout depends on the type. The record is plain data copied by
// value; texts are zero-terminated arrays, so a name holds one character less than its field.
#include <cstdint>
#include <cstring>
#include <vector>

namespace Level {

// Event types. 4 and 50 are never produced by the parser.
enum ScriptEventType : int32_t {
    kEventMusic = 0,
    kEventWeaponCover = 1,
    kEventWeaponDown = 2,
    kEventFilmText = 3,
    kEventSound3D = 5,
    kEventGoToFrame = 6,
    kEventSound = 7,
    kEventHideAvatar = 8,
    kEventParticles = 9,
    kEventStage = 10,
    kEventEndLevel = 11,
    kEventCamera = 12,
    kEventSpawn = 13,
    kEventLayers = 14,
    kEventSlowMotion = 15,
    kEventBlurParams = 16,
    kEventGlowSelf = 17,
    kEventGlowParams = 18,
    kEventContrastParams = 19,
    kEventHud = 20,
    kEventWeapon = 21,
    kEventClearLastStage = 22,
    kEventCheckPoint = 23,
    kEventOnCamera = 24,
    kEventInstruction = 25,
    kEventGesture = 26,
    kEventSplashDamage = 27,
    kEventSceneParams = 28,
    kEventLight = 29,
    kEventFog = 30,
    kEventGodMode = 31,
    kEventSniperBonus = 32,
    kEventShooting = 33,
    kEventCutscene = 34,
    kEventAiDistance = 35,
    kEventLodDistance = 36,
    kEventLodFarPlane = 37,
    kEventLightFarPlane = 38,
    kEventParticleIntensity = 39,
    kEventDestructibleFarPlane = 40,
    kEventDestructibleDistance = 41,
    kEventFade = 42,
    kEventDemolition = 43,
    kEventTimeline = 44,
    kEventAlert = 45,
    kEventKillHero = 46,
    kEventChoosePath = 47,
    kEventPostProcess = 48,
    kEventManualWarning = 49,
    kEventWeaponBob = 51,
    kEventHarm = 52,
    kEventDebugVoices = 53,
    kEventFootsteps = 54,
    kEventHarmSound = 55,
};

// Size of the text fields whose width the file format leaves open (camera, weapon, spawn
// point and vignette names).
constexpr std::size_t kScriptTextSize = 64;

struct MusicPayload {
    int32_t fadeMs;
    int32_t channel;  // 0 music, 1..3 ambient
    float volume;
    char track[25];
    uint8_t ambient;
    uint8_t loop;
};

struct FlagPayload {
    uint8_t flag;
};

struct FilmTextPayload {
    char text[52];
    int32_t charIntervalMs;
    int32_t fadeDelayMs;
};

struct Sound3DPayload {
    char sound[25];
    int32_t loopMs;
    char node[25];
    float volume;
    float priority;
    float minDistance;
    uint8_t loop;
};

// Types 6 (jump target) and 34 (cutscene skip target), seconds.
struct TimePayload {
    float time;
};

struct SoundPayload {
    char sound[25];
    float volume;
    float priority;
    int32_t loopMs;  // -1 none
    uint8_t noPreload;
    uint8_t loop;
};

struct ParticlePayload {
    int32_t durationMs;  // -2 one burst
    char system[25];
    char node[25];
    // (f2, f3), (f0, f1), (f4, f5): the emitter's three (start, end) scale pairs; f6 its colour scale.
    float factor[7];
    uint8_t zone;
};

struct StagePayload {
    float stageTimeMs;
    float speed;
    float endTime;  // s, -1 none
    int32_t key;
    int32_t weaponsUpInCover;
    int32_t hold;
    char coverCamera[3][25];
    char cameraOverride[25];  // "NULL" none
    uint8_t multi;
    uint8_t countdown;
    uint8_t countdownDeathCamera;
    float countdownTime;
};

struct EndPayload {
    uint8_t victory;
    float delay;  // s; 0 at once, -1 cancels a pending end
};

// Types 12, 21, 45, 46 and 48: one name.
struct NamePayload {
    char name[kScriptTextSize];
};

struct SpawnPayload {
    int32_t resetMs;
    char name[36];
    int32_t burstPeriodMs;  // -1 none
    int32_t burstDelayMs;   // -1 none
    float hitPointFactor;
};

struct LayerPayload {
    char name[75];
    uint8_t off;
};

struct FloatPayload {
    float value;
};

struct GlowPayload {
    float value[4];
    int32_t fadeMs;
};

struct ContrastPayload {
    float value[2];
    int32_t fadeMs;
};

struct OnCameraPayload {
    uint8_t start;
    int32_t asset;
};

struct InstructionPayload {
    uint8_t start;
    int32_t asset[6];
};

struct GesturePayload {
    int32_t direction;  // 0 left, 1 right, 2 back, 3 forward, 4 jump
    float timeLimit;    // s after the event
    float fallback;     // s, -1 none
    int32_t kind;       // 0 plain, 1 damage, 2 kill
    char killCameraNode[40];
    float killCameraDuration;
    float killCameraEnd;
    int32_t damage;
};

struct SplashPayload {
    char node[28];
    float radius;
    float damage;
};

// The file names in the order the record keeps them: high, low, medium quality.
struct SceneParamsPayload {
    char quality0[50];
    char quality2[50];
    char quality1[50];
};

struct FogPayload {
    float value[5];
};

struct FadePayload {
    uint8_t fadeOut;
    float duration;  // s, 0 at once
};

struct DemolitionPayload {
    float countdown;
    float targetDamage;
    float penaltyDamage;
};

struct TimelinePayload {
    int32_t block;
    float jumpTime;
};

struct WarningPayload {
    char name[50];
    uint8_t on;
    float value;
};

// Types 54 (ground name) and 55 (harm type name).
struct GroundPayload {
    char name[52];
    float volume;
};

struct LevelScriptEvent {
    LevelScriptEvent() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
    LevelScriptEvent(float time_, int32_t type_, int32_t block_) : LevelScriptEvent() {
        time = time_;
        type = type_;
        block = block_;
    }

    float time;
    int32_t type;
    int32_t block;  // ALT block, 0 = always runs
    union {
        MusicPayload music;
        FlagPayload flag;
        FilmTextPayload filmText;
        Sound3DPayload sound3D;
        TimePayload jump;
        SoundPayload sound;
        ParticlePayload particles;
        StagePayload stage;
        EndPayload end;
        NamePayload name;
        SpawnPayload spawn;
        LayerPayload layers;
        FloatPayload value;
        GlowPayload glow;
        ContrastPayload contrast;
        OnCameraPayload onCamera;
        InstructionPayload instruction;
        GesturePayload gesture;
        SplashPayload splash;
        SceneParamsPayload sceneParams;
        FogPayload fog;
        FadePayload fade;
        DemolitionPayload demolition;
        TimelinePayload timeline;
        WarningPayload warning;
        GroundPayload ground;
    };
};

// Events are zeroed whole when made and fields are only ever assigned, so equal events are
// equal byte for byte.
inline bool operator==(const LevelScriptEvent& a, const LevelScriptEvent& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The one event list of the process: the parser appends, the level reads it by index.
std::vector<LevelScriptEvent>& scriptEvents();

}  // namespace Level
