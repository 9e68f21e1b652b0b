#pragma once
// The mission briefing between the missions list and the level: the chosen mission's title and
// description with its voice-over, and two buttons, play ("START", after a short wait and a fade
// to black) or back to the list ("MISSIONLIST"). Its description panel slides in once the
// missions list has faded and is drawn by its neighbours while it fades out again.
//
// Main thread only.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/files/IFileSystem.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class guiButton;
class guiCanvas;
class guiLabel;
namespace Tolm {
class Image;
class Sound_Buffer;
}  // namespace Tolm

class newMissionDebrif : public Modul, public Singleton<newMissionDebrif> {
public:
    static constexpr const char* kFolder = "data/menu/new/missionDebrif/";
    // Ticks of 10 ms between the press of play and the fade to black.
    static constexpr int kStartDelayMs = 600;

    newMissionDebrif();
    using Singleton<newMissionDebrif>::instance;

    // Waits for the screen's resources, then runs it without a parent, the voice-over playing
    // and the music turned down under it. resetPanels clears every other screen's panel first
    // (a story page ran just before). Answers "START" or "MISSIONLIST".
    Tolm::WString show(Modul* parent, bool resetPanels, bool drawParent, bool updateParent);

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override;

    // The whole layout with the description panel at its visibility.
    void drawDescriptionPanel();

    // The description text of the mission text: every "<nextPage>" tag taken out.
    static Tolm::WString joinPages(const Tolm::WString& text);
    // The voice-over's path under the sounds folder for the mission number (1 to 24): from "jp/"
    // only when the Japanese flag is set and the listing holds the file.
    static std::string voicePath(int missionNumber, bool japanese,
                                 const std::vector<Tolm::IFileSystem::DirEntry>& listing);

    Tolm::Image* cursorImage = nullptr;
    LayoutGUI layout;
    Tolm::WString pendingResult;
    int startDelayMs = 0;
    Tolm::Sound_Buffer* voiceOver = nullptr;
    std::vector<Tolm::IFileSystem::DirEntry> plotListing;
    int deviceType = 0;
    float descriptionVisibility = 0.0f;

private:
    bool frameHelpers_ = false;
    void updateTransition();
    void readButtons();
    void drawNeighbourPanels();

    guiButton* playButton_ = nullptr;
    guiButton* backButton_ = nullptr;
    guiLabel* header_ = nullptr;
    guiCanvas* titleCanvas_ = nullptr;
    guiLabel* title_ = nullptr;
    guiCanvas* descriptionBackground_ = nullptr;
    guiLabel* descriptionName_ = nullptr;
    guiLabel* descriptionText_ = nullptr;
};
