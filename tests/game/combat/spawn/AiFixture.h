#pragma once
// A spawn point running a script written in the test, on the live level of the spawn fixture.
#include <string>

#include "SpawnFixture.h"

namespace SpawnTest {

class AiFixture : public SpawnFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // A type "grunt" whose AI group holds the script "test" (the fixture's clips: DEATH 4,
    // IDLE 5), and a spawn point of it on the node, activated; returns its index.
    int startScript(const std::string& text, const std::string& node = "walk", int stage = 0);
    // The bonuses player p was given, by name.
    std::vector<std::string> bonuses(int player);
};

}  // namespace SpawnTest
