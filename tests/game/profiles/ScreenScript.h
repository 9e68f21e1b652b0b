#pragma once
// Drives a screen through the run loop the way a person would: each step waits until it is
// ready, acts (points the mouse at a button and presses select, types, moves a pad's controls)
// and lets a few passes go by before the next one, so the controls are polled in between.
#include <functional>
#include <string>
#include <vector>

#include "../menus/MenusFixture.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "input/Input.h"

namespace ScreenTest {

class ScreenScript {
public:
    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    ScreenScript& then(Ready ready, Act act, int settlePasses = 4) {
        steps_.push_back({std::move(ready), std::move(act), settlePasses});
        return *this;
    }
    ScreenScript& then(Act act, int settlePasses = 4) {
        return then([] { return true; }, std::move(act), settlePasses);
    }
    // Points the mouse at the button of the layout once it is fully shown, presses select and
    // lets it go again.
    ScreenScript& click(const LayoutGUI& layout, const Tolm::WString& name) {
        then([&layout, name] {
                 auto* button = dynamic_cast<guiButton*>(layout.element(name));
                 return button != nullptr && button->isShown();
             },
             [&layout, name] {
                 auto* button = dynamic_cast<guiButton*>(layout.element(name));
                 const Tolm::Rect r = button->originalStateImage(guiButton::kNormal).rect;
                 PlayerControls::instance()->pointers[0] = {r.x + r.width / 2, r.y + r.height / 2};
                 MenusTest::pressSelect(true);
             });
        return then([] { MenusTest::pressSelect(false); });
    }
    // Typed characters, as the window's text input gives them.
    ScreenScript& type(const std::u16string& text) {
        return then([text] {
            for (char16_t c : text) {
                Tolm::InputEvent event;
                event.kind = Tolm::kInputCharacter;
                event.character = c;
                Tolm::inputQueue().push(event);
            }
        });
    }
    // Holds a pad control of an input slot for a few passes, then lets it go.
    ScreenScript& padPress(int slot, int code) {
        then([slot, code] { InputTest::queueDevice(slot, code, {1.0f}); });
        return then([slot, code] { InputTest::queueDevice(slot, code, {0.0f}); });
    }
    bool done() const { return next_ >= steps_.size(); }

    // Installs the script as the pass hook.
    void install() {
        lastStep_ = MenusTest::passes;
        MenusTest::onPass = [this](int pass) {
            // A script that stalls ends every screen instead of hanging the test.
            if (pass - lastStep_ > kStallPasses && Modul::current() != nullptr) {
                Modul::current()->finish(u"STALLED");
                return;
            }
            if (wait_ > 0) {
                --wait_;
                return;
            }
            if (done() || !steps_[next_].ready()) return;
            steps_[next_].act();
            wait_ = steps_[next_].settle;
            lastStep_ = pass;
            ++next_;
        };
    }

private:
    struct Step {
        Ready ready;
        Act act;
        int settle;
    };
    std::vector<Step> steps_;
    static constexpr int kStallPasses = 3000;
    size_t next_ = 0;
    int wait_ = 0;
    int lastStep_ = 0;
};

}  // namespace ScreenTest
