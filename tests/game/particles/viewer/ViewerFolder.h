#pragma once
// A run folder for the particle viewer: the working directory is a fresh temporary folder
// holding data/particleEditorData/background.3dn (a node "Emitter" circling the origin over
// 100 frames at 30 fps and, when asked, a camera node "Camera001"), the source folder
// data/particleSource/blob/ (one additive emitter over a white square) and the configuration.
#include <string>
#include <vector>

#include "engine/files/TempFolder.h"

namespace ViewerTest {

constexpr float kCircleRadius = 3.0f;
constexpr float kCircleHeight = 1.0f;

// The background model's bytes.
std::vector<uint8_t> backgroundModel(bool withCamera);
// The emitter node's position at a frame of the model.
void emitterAt(float frame, float out[3]);
// Queues a key going down or up for the next input pump.
void queueKey(int key, bool down);
// A PNG of a square of the colour (ARGB), size pixels wide.
std::string squarePicture(int size, uint32_t argb);

// The configuration's eleven lines with these four values.
std::string configText(const std::string& camera, const std::string& range, const std::string& emitter,
                       const std::string& folder);

class ViewerFolder {
public:
    explicit ViewerFolder(bool withCamera = true);
    ~ViewerFolder();
    ViewerFolder(const ViewerFolder&) = delete;
    ViewerFolder& operator=(const ViewerFolder&) = delete;

    void writeConfig(const std::string& text) const { folder.write("data/configpatricleedit.txt", text); }

    TempFolder folder;

private:
    std::string oldCwd_;
};

}  // namespace ViewerTest
