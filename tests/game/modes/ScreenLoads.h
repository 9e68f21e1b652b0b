#pragma once
// Counts the loads of every screen while it stands: the loader shares a file between requests,
// so a screen loaded a second time reads no file again, and only its loads themselves show it.
#include <map>
#include <string>
#include <vector>

#include "game/shell/Modul.h"

namespace ModesTest {

class ScreenLoads {
public:
    ScreenLoads() {
        counts().clear();
        setScreenLoadHookForTests([](Modul& screen) {
            Loads& loads = counts()[&screen];
            loads.name = screen.name;  // the screen may be gone when the counts are read
            ++loads.count;
        });
    }
    ~ScreenLoads() { setScreenLoadHookForTests(nullptr); }
    ScreenLoads(const ScreenLoads&) = delete;
    ScreenLoads& operator=(const ScreenLoads&) = delete;

    // Each listed screen not loaded exactly once so far, and each other screen loaded more than
    // once, as "<name>: <loads>".
    static std::vector<std::string> notLoadedOnce(const std::vector<Modul*>& listed) {
        std::map<const Modul*, Loads> loads = counts();
        std::vector<std::string> found;
        for (Modul* screen : listed) {
            const int count = loads[screen].count;
            if (count != 1) found.push_back(screen->name + ": " + std::to_string(count));
            loads.erase(screen);
        }
        for (const auto& [screen, other] : loads)
            if (other.count > 1) found.push_back(other.name + ": " + std::to_string(other.count));
        return found;
    }

private:
    struct Loads {
        std::string name;
        int count = 0;
    };
    static std::map<const Modul*, Loads>& counts() {
        static std::map<const Modul*, Loads> loads;
        return loads;
    }
};

}  // namespace ModesTest
