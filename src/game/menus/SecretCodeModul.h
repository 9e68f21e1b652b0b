#pragma once
// The closing screen of the demo: a thank-you line and the score codes of the rows the hall
// of fame placed (one or two of them), until "Ok" is pressed.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/SecretCodeText.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

class SecretCodeModul : public Modul, public Singleton<SecretCodeModul> {
public:
    using Singleton<SecretCodeModul>::instance;
    SecretCodeModul();

    // Shows the codes over the parent; answers "EXIT".
    Tolm::WString show(const std::vector<ScoreCodeRecord>& records, Modul* parent, bool drawParent, bool updateParent);
    static std::string spaceOut(const std::string& code) { return ::spaceOut(code); }

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    Tolm::Image* cursor = nullptr;
    LayoutGUI layout;
    std::vector<ScoreCodeRecord> codes;
};
