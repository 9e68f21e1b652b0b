#pragma once
// The mouse and keyboard legend's check, shared by the loading screen and the options' help:
// every action's name stands right of the legend's picture, left-aligned, one row to an action
// (an action named by two labels keeps one row), eight rows in all.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "engine/strings/WideNarrow.h"
#include "game/gui/guiLabel.h"

namespace MenusTest {

inline void expectOneRowToAnAction(const std::function<const guiLabel*(const char16_t*)>& label, float pictureRight,
                                   const std::function<bool(const guiLabel&)>& placed = {}) {
    std::map<Tolm::WString, float> rowOfText;
    std::set<float> rows;
    for (const char16_t* name : {u"LABEL_MyszkaCoverL", u"LABEL_MyszkaCoverC", u"LABEL_MyszkaCoverR", u"LABEL_MyszkaMenu",
                                 u"LABEL_MyszkaGrenade", u"LABEL_MyszkaReload", u"LABEL_MyszkaFire",
                                 u"LABEL_MyszkaAiming", u"LABEL_MyszkaAlternativeFire"}) {
        const guiLabel* shown = label(name);
        ASSERT_NE(shown, nullptr) << Tolm::narrow(name);
        EXPECT_EQ(shown->horizontalAlignment(), 1) << Tolm::narrow(name);
        EXPECT_GE(shown->rect().x, pictureRight) << Tolm::narrow(name) << " stands right of the picture";
        if (placed) {
            EXPECT_TRUE(placed(*shown)) << Tolm::narrow(name) << " stays inside the panel";
        }
        if (shown->text().empty()) continue;
        const float row = shown->rect().y;
        const auto [at, first] = rowOfText.emplace(shown->text(), row);
        if (first) {
            EXPECT_TRUE(rows.insert(row).second) << Tolm::narrow(name) << " shares a row with another action";
        } else {
            EXPECT_EQ(at->second, row) << Tolm::narrow(shown->text()) << " is listed twice";
        }
    }
    EXPECT_EQ(rows.size(), 8u) << "fire, reload, grenade, aim, three covers and the menu";
}

}  // namespace MenusTest
