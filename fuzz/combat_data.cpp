// The combat data readers over arbitrary bytes: the first byte picks the reader (enemy type,
// AI script, frame file, model event script, construct list, collision materials), the rest is
// the file, read from an archive of its own. A fatal data error is an answer, not a fault.
// Then the file joins a small set of combat data (an enemy type "fuzz" on the stand-in enemy
// model, its frames, AI script and model events, a construct of two of its parts and two
// collision materials), read as a level load reads it, in place of its own kind; the live
// level starts, which spawns the enemy and the construct on the stand-in map and sets up hit
// zones with the materials, and runs for three seconds while shots hit the ground and the
// enemies. With a frame file or model events the clips are played in turn on a live enemy.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CombatLevel.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatCheck.h"
#include "game/combat/CombatLoad.h"
#include "game/level/ConstructDef.h"

namespace {

// Ticks of 10 ms: three seconds of a level's clock.
constexpr int kLevelTicks = 300;
constexpr int kShotPeriod = 30;
constexpr int kClipPeriod = 20;
// The enemy and construct types a level of this map loads at most.
constexpr size_t kMaxTypes = 8;
constexpr float kShotDamage = 2.0f;

const char* const kEnemyType =
    "Model: fuzz.3DN\nWarstwy: body, head\nHP: 10\nPoints: 100\nAccuracy: 2\nPer M Accuracy Lost: 0.1\n"
    "Life Bar\nHit Node: head\nWarning Node: head\nBar Node: head\nPoints Node: head\nMove FPM: 2\n"
    "Position Node: ALL\nDeath Modes:\nbody: DEATH_ZONE(body)\n";
const char* const kAiScript =
    "START(DYN)[]\n_START|1->IDLE|[1,1]|ShootBeg:\n50%|1->SHOOT|[1,1]|\nIDLE|1->SHOOT(5)|[1,3]|ShootBeg:\n"
    "SHOOT|1->IDLE(5)|[1,2]|ShootEnd:\n";
const char* const kFrames =
    "#\"IDLE\", 0, 1\n#\"SHOOT\", 1, 2\n#\"DEATH_ZONE(body)\", 2, 3\n#\"DEATH_ZONE(head)\", 3, 3.5\n";
const char* const kModelEvents = "0.01.50[sounds/step.wav,1]\n";
const char* const kConstruct = "fuzz, fuzz\nstd=fuzz,fuzz\n";
const char* const kMaterialsEntry = "assets/decals/CollisionParticles.dat";
const char* const kMaterials = "concrete:\nsparks\n[NULL,50][ric.wav,50]\nhole.png\n\nflesh:\nblood\n[NULL,1]\n\n\n";

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The level archive's combat entries, the input in place of its kind's.
Blob levelArchive(CombatFileKind kind, const std::vector<uint8_t>& input) {
    std::map<std::string, std::vector<uint8_t>> entries = {
        {"assets/enemies/fuzz.enm", bytesOf(kEnemyType)},   {"assets/ai/fuzz/fuzz.ai", bytesOf(kAiScript)},
        {"assets/ai/fuzz/frames.txt", bytesOf(kFrames)},    {"assets/fuzz.ss", bytesOf(kModelEvents)},
        {"assets/enemies/fuzz.cpl", bytesOf(kConstruct)},   {kMaterialsEntry, bytesOf(kMaterials)},
    };
    const std::map<CombatFileKind, std::string> entryOf = {
        {CombatFileKind::EnemyType, "assets/enemies/fuzz.enm"}, {CombatFileKind::AiScript, "assets/ai/fuzz/fuzz.ai"},
        {CombatFileKind::Frames, "assets/ai/fuzz/frames.txt"},  {CombatFileKind::ModelEvents, "assets/fuzz.ss"},
        {CombatFileKind::ConstructList, "assets/enemies/fuzz.cpl"}, {CombatFileKind::CollisionParticles, kMaterialsEntry}};
    if (const auto found = entryOf.find(kind); found != entryOf.end()) entries[found->second] = input;
    BlobWriter writer;
    for (const auto& [name, bytes] : entries)
        if (!bytes.empty()) (void)writer.add(name, bytes);
    return Blob("fuzz.zip", writer.build(), nullptr);
}

// The map's enemy types: its enemy node's, then the parts of its construct.
std::vector<std::string> enemyNames(const std::map<std::string, std::vector<std::string>>& constructParts) {
    std::vector<std::string> names = {"fuzz"};
    if (const auto found = constructParts.find("fuzz"); found != constructParts.end())
        for (const std::string& part : found->second)
            if (names.size() < kMaxTypes && std::find(names.begin(), names.end(), part) == names.end())
                names.push_back(part);
    return names;
}

// The level load's combat steps; false where a fatal data error would stop the game.
bool loadCombat(FuzzCombat::LiveLevel& live, const Blob& archive) {
    std::map<std::string, std::vector<std::string>> constructParts;
    loadConstructLists(archive, levelConstructs(), constructParts);
    CombatLists& lists = combatLists();
    beginCombatLoad(lists);
    for (const std::string& name : enemyNames(constructParts)) {
        const auto entry = readEnemyListEntry(name);
        if (!entry) continue;
        EnemyType type;
        if (type.load(archive, "data/assets/enemies/" + entry->typeName + ".enm", live.assets, entry->muted, lists))
            return false;
        lists.enemyTypes.push_back(std::move(type));
    }
    std::vector<Tolm::WString> wide;
    Tolm::readBlobLines(wide, kMaterialsEntry, archive);
    std::vector<std::string> materialLines;
    for (const Tolm::WString& line : wide) materialLines.push_back(Tolm::narrow(line));
    buildCollisionMaterials(materialLines, lists.collisionMaterials, live.assets);
    return true;
}

void shoot(FuzzCombat::LiveLevel& live, const Tolm::Vec3& target) {
    const Tolm::Matrix44& camera = live.level.camera;
    const Tolm::Vec3 eye{camera.m[0][3], camera.m[1][3], camera.m[2][3]};
    Tolm::Vec3 direction = target - eye;
    direction.normalize();
    float distance = -1.0f;
    int row = 0;
    Tolm::Vec3 a, b, c;
    live.mechanic->traceShot(eye, direction, distance, row, &live.level, 0, true, camera, kShotDamage, a, b, c, false);
}

// A shot at the body of the first live enemy.
void shootFirstEnemy(FuzzCombat::LiveLevel& live) {
    for (const SpawnPoint& s : live.mechanic->spawnPoints) {
        if (!s.live()) continue;
        const Tolm::Vec3 position = s.worldMatrix(live.level.map).translation();
        shoot(live, {position.x, position.y, position.z + 1.0f});
        return;
    }
}

// The next clip on the first live enemy not dying, as a transition would switch it.
void playNextClip(Mechanic& mechanic, int32_t& clip) {
    for (SpawnPoint& s : mechanic.spawnPoints) {
        const EnemyType* type = s.type();
        if (type == nullptr || s.dyingMs > 0 || type->clips.empty()) continue;
        clip = (clip + 1) % static_cast<int32_t>(type->clips.size());
        s.anim.switchClip(clip, 3);
        return;
    }
}

void runLevel(CombatFileKind kind, const std::vector<uint8_t>& input) {
    FuzzCombat::LiveLevel live;
    const Blob archive = levelArchive(kind, input);
    if (!loadCombat(live, archive)) return;
    live.start();
    const bool playClips = kind == CombatFileKind::Frames || kind == CombatFileKind::ModelEvents;
    int32_t clip = 0;
    for (int tick = 0; tick < kLevelTicks && !live.level.finished; ++tick) {
        if (tick % kShotPeriod == 0) shoot(live, {4.0f, 2.0f, 0.0f});
        if (tick % kShotPeriod == kShotPeriod / 2) shootFirstEnemy(live);
        if (playClips && tick % kClipPeriod == 0) playNextClip(*live.mechanic, clip);
        live.level.update();
        for (const SpawnPoint& s : live.mechanic->spawnPoints)
            if (s.live() && s.type() == nullptr) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzCombat::prepareProcess();
    const auto kind = static_cast<CombatFileKind>(1 + data[0] % 6);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const auto error = checkCombatFile(kind, "fuzz", bytes).error;
    if (error && error->message.empty()) __builtin_trap();
    runLevel(kind, bytes);
    return 0;
}
