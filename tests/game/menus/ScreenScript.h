#pragma once
// Drives a screen through the run loop the way a person would: each step waits until it is
// ready, acts (points the mouse at a button and presses select, types, moves a pad's controls)
// and lets a few passes go by before the next one, so the controls are polled in between.
#include <functional>
#include <string>
#include <vector>

#include "MenusFixture.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/shell/ScreenResults.h"
#include "input/Input.h"

namespace ScreenTest {

class ScreenScript {
public:
    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    ScreenScript& then(Ready ready, Act act, int settlePasses = 4, int steadyPasses = 1) {
        steps_.push_back({std::move(ready), std::move(act), settlePasses, steadyPasses});
        return *this;
    }
    ScreenScript& then(Act act, int settlePasses = 4) {
        return then([] { return true; }, std::move(act), settlePasses);
    }
    // Points the mouse at the button of the layout once it has been fully shown for a few passes
    // (a screen's first frame may still start a fade over it), presses select and lets it go.
    ScreenScript& click(const LayoutGUI& layout, const Tolm::WString& name) {
        then([&layout, name] {
                 auto* button = dynamic_cast<guiButton*>(layout.element(name));
                 // A fade over the screen holds its updates: the click would go by unseen.
                 return button != nullptr && button->isShown() && Modul::current() != Fade::instance();
             },
             [&layout, name] {
                 auto* button = dynamic_cast<guiButton*>(layout.element(name));
                 const Tolm::Rect r = button->originalStateImage(guiButton::kNormal).rect;
                 PlayerControls::instance()->pointers[0] = {r.x + r.width / 2, r.y + r.height / 2};
                 MenusTest::pressSelect(true);
             },
             4, 3);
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
    // Starts a new profile on the sign-in screen: BTN_NEW, the name typed once the how-to text
    // is up, then Enter.
    ScreenScript& newProfile(const LayoutGUI& signIn, const std::u16string& name) {
        click(signIn, u"BTN_NEW");
        then([&signIn] { return signIn.element(u"LABEL_Info")->isShown(); }, [] {});
        type(name);
        then([] { InputTest::queueKey(13, true); });
        return then([] { InputTest::queueKey(13, false); });
    }
    // Holds a pad control of an input slot for a few passes, then lets it go.
    ScreenScript& padPress(int slot, int code) {
        then([slot, code] { InputTest::queueDevice(slot, code, {1.0f}); });
        return then([slot, code] { InputTest::queueDevice(slot, code, {0.0f}); });
    }
    bool done() const { return next_ >= steps_.size(); }
    // The steps taken so far.
    size_t position() const { return next_; }

    // Installs the script as the pass hook.
    void install() {
        lastStep_ = MenusTest::passes;
        MenusTest::onPass = [this](int pass) {
            // A script that stalls ends every screen (with "BACK", which also ends the demo's
            // loop) instead of hanging the test; its unfinished steps fail the test.
            if (pass - lastStep_ > kStallPasses && Modul::current() != nullptr) {
                Modul::current()->finish(kResultBack);
                return;
            }
            if (wait_ > 0) {
                --wait_;
                return;
            }
            if (done()) return;
            if (!steps_[next_].ready()) {
                steadyFor_ = 0;
                return;
            }
            if (++steadyFor_ < steps_[next_].steady) return;
            steadyFor_ = 0;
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
        int steady;
    };
    std::vector<Step> steps_;
    static constexpr int kStallPasses = 10000;
    size_t next_ = 0;
    int wait_ = 0;
    int lastStep_ = 0;
    int steadyFor_ = 0;
};

}  // namespace ScreenTest
