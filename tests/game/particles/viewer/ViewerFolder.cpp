/*
 * Builds the folder a particle viewer test runs in. The constructor makes a 3DN model and a PNG in
 * memory, writes them with an emitter description and a configuration into a temporary folder, and
 * then makes that folder the working directory, so relative paths lead to these files. The
 * destructor goes back to the earlier directory. The circle in emitterAt feeds both the model's
 * matrices and the positions tests expect, so the two cannot drift apart.
 */
#include "ViewerFolder.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "input/Input.h"
#include "loader/tdn/SceneFixture.h"
#include "render/image/PngFile.h"

namespace ViewerTest {

namespace {

using Loader::Scene3DN;

// A 3DN matrix (row-vector order, translation in the last row) from three axes and a position.
Tolm::Matrix44 placed(const Tolm::Vec3& x, const Tolm::Vec3& y, const Tolm::Vec3& z, const Tolm::Vec3& t) {
    Tolm::Matrix44 m;
    const Tolm::Vec3 rows[4] = {x, y, z, t};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    return m;
}

int addNode(Scene3DN& m, const char* name) {
    Scene3DN::Node node;
    node.name = name;
    m.nodes.push_back(node);
    // An index stays good when a later push_back moves the nodes, which a reference would not.
    return static_cast<int>(m.nodes.size()) - 1;
}

}  // namespace

void emitterAt(float frame, float out[3]) {
    // A turn takes 100 frames: frame 25 gives a quarter turn and, but for rounding, the position
    // (0, 3, 1).
    const float angle = frame / 100.0f * 2.0f * 3.14159265f;
    out[0] = kCircleRadius * std::cos(angle);
    out[1] = kCircleRadius * std::sin(angle);
    out[2] = kCircleHeight;
}

std::vector<uint8_t> backgroundModel(bool withCamera) {
    Scene3DN m = TestFixture::emptyModel();
    m.frames = 100.0f;
    m.layerNames = {"0"};
    const int emitter = addNode(m, "Emitter");
    // One matrix for each of the frames 0 to 99. Frame 100 would repeat frame 0, so it gets none.
    for (int f = 0; f < 100; ++f) {
        float p[3];
        emitterAt(static_cast<float>(f), p);
        m.nodes[static_cast<size_t>(emitter)].matrices.push_back(TestFixture::fileMatrix(p[0], p[1], p[2]));
    }
    if (withCamera) {
        Scene3DN::Camera camera;
        camera.fovDegrees = {50.0f};
        m.cameras.push_back(camera);
        const int node = addNode(m, "Camera001");
        m.nodes[static_cast<size_t>(node)].camera = 1;
        // At (0, -12, 1) looking along +y: the node's -z axis is the view, its y axis up.
        m.nodes[static_cast<size_t>(node)].matrices.push_back(placed({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, -12, 1}));
    }
    return Loader::Writer3DN::toBytes(m);
}

void queueKey(int key, bool down) {
    Tolm::InputEvent event;
    event.kind = Tolm::kInputKey;
    event.key = {key, static_cast<uint8_t>(down)};
    Tolm::inputQueue().push(event);
}

std::string squarePicture(int size, uint32_t argb) {
    Tolm_render::Image image;
    image.format = Tolm::Gpu::Format::A8R8G8B8;
    image.width = image.height = size;
    image.mipLevels = 1;
    (void)Tolm_render::layoutImage(image);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = image.data(0, 0) + (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
            // Lowest byte first, so memory holds blue, green, red, alpha: 0xFF112233 becomes 33 22
            // 11 FF.
            for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(argb >> (8 * c));
        }
    const std::vector<uint8_t> png = Tolm_render::writePng(image);
    return std::string(png.begin(), png.end());
}

std::string configText(const std::string& camera, const std::string& range, const std::string& emitter,
                       const std::string& folder) {
    return "CAMERA NODE:\n" + camera + "\n\nANIMATION RANGE:\n" + range + "\n\nEMITTER NODE:\n" + emitter +
           "\n\nPARTICLE FOLDER:\n" + folder;
}

ViewerFolder::ViewerFolder(bool withCamera) {
    const std::vector<uint8_t> model = backgroundModel(withCamera);
    // Built from iterators, so zero bytes in the model do not end the string early.
    folder.write("data/particleEditorData/background.3dn", std::string(model.begin(), model.end()));
    folder.write("data/particleSource/blob/blob.par",
                 "TRYB BLENDOWANIA: additive\n"
                 "ROZMIAR CZASTECZKI: 4\n"
                 "OPOR POWIETRZA: 1\n"
                 "CZAS POMIEDZY BURSTAMI: 0.02\n"
                 "CZASTECZKI PER BURST: 1\n"
                 "DLUGOSC ZYCIA CZASTECZKI: 0.3\n"
                 "SILA WYRZUTU: 0\n"
                 "KIERUNEK WYRZUTU: L: 0;0 B: 0;0\n");
    folder.write("data/particleSource/blob/blob.png", squarePicture(8, 0xFFFFFFFFu));
    // The camera's name is written even when withCamera is false; the configuration then names a
    // node the model lacks.
    writeConfig(configText("Camera001", "0.000000, 100.000000", "Emitter", "blob"));
    char cwd[4096];
    // If getcwd fails, oldCwd_ stays empty and the destructor changes no directory.
    if (getcwd(cwd, sizeof cwd) != nullptr) oldCwd_ = cwd;
    if (chdir(folder.path().c_str()) != 0) std::abort();
}

ViewerFolder::~ViewerFolder() {
    // This body runs before the member folder is destroyed, so the process has left the directory
    // by then.
    if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) std::abort();
}

}  // namespace ViewerTest
