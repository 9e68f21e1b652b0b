#pragma once
// What the map tests share: small models made in memory, a level screen whose requests are
// answered from the test's own objects, a recorder in place of the engine and map records.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "game/level/map/EditorParams.h"
#include "game/level/map/MapOutput.h"
#include "game/shell/IdleScreen.h"
#include "game/shell/Modul.h"
#include "nullrender/NullRender.h"
#include "scene/object/Object.h"

namespace MapTest {

struct NodeRecipe {
    std::string name;
    int layer = 0;
    Tolm::Vec3 position{0, 0, 0};
    bool mesh = false;  // a unit quad, for geometry queries
};

struct ModelRecipe {
    std::vector<std::string> layers = {"world"};
    std::vector<NodeRecipe> nodes;
    float fps = 30.0f;
    float frames = 1.0f;
};

// A model loaded from a 3DN image built from a ModelRecipe.
class TestModel {
public:
    explicit TestModel(const ModelRecipe& recipe);
    Tolm::Object object;
};

// A screen that hands out the test's objects and images for the paths it was given; other
// paths go to the background loader as in the game.
class TestLevel : public IdleScreen {
public:
    void provide(const std::string& path, Tolm::Object* object);
    void provide(const std::string& path, Tolm::Image* image);
};

class RecordingOutput final : public Level::MapOutput {
public:
    struct Draw {
        Tolm::Object* model;
        Tolm::Matrix34 world;
        float frame;
        std::string mask;  // "*" for null
        float scale;
    };
    struct Light {
        char kind;  // 'o', 's', 'd'
        Tolm::Vec3 position;
        Tolm::Vec3 direction;
        float colour[4];
        bool shadows;
        float range;
        int splits;
    };
    struct ImageDraw {
        Tolm::Image* image;
        float x, y, width, height;
        float colour[4];
        int flags;
    };
    void drawModel(Tolm::Object& model, const Tolm::Matrix34& world, float frame, const char* mask, float scale,
                   const float colour[4]) override;
    void addOmniLight(const Tolm::Vec3& position, const float colour[4], bool shadows, float range) override;
    void addSpotLight(const Tolm::Vec3& position, const Tolm::Vec3& direction, const float colour[4], bool shadows,
                      float range, float inner, float outer) override;
    void addDirectLight(const Tolm::Vec3& direction, const float colour[4], float distance, int splits,
                        float value) override;
    void addEffect(Tolm_render::RenderEffect& effect) override { effects.push_back(&effect); }
    void drawImage(Tolm::Image& image, float x, float y, float width, float height, const float colour[4],
                   int flags) override;
    Tolm::Sound_Buffer* requestAmbientSound(const std::string& name) override;
    void playAmbientSound(Tolm::Sound_Buffer& sound) override { plays.push_back(&sound); }
    void clear();

    std::vector<Draw> draws;
    std::vector<Light> lights;
    std::vector<Tolm_render::RenderEffect*> effects;
    std::vector<ImageDraw> images;
    std::vector<std::string> soundRequests;
    std::vector<Tolm::Sound_Buffer*> plays;
    // Stands for every requested sound.
    char soundToken = 0;
};

// A record of the kind with the parameters the map needs: lights get colour, range,
// intensity and the shadows choice; the other kinds their first option.
Level::MapNodeRecord lightRecord(int type, const std::string& name, const Tolm::Matrix34& matrix, bool shadows);
Level::MapNodeRecord namedRecord(int type, const std::string& name, const std::string& option,
                                 const Tolm::Matrix34& matrix = {});
Tolm::Matrix34 at(float x, float y, float z);

}  // namespace MapTest
