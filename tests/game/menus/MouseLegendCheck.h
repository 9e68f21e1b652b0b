#pragma once
// The mouse and keyboard legend's check, shared by the loading screen and the options' help:
// the legend's picture has nine rows, one to each key or button (fire, reload, the grenade's G,
// its wheel button, aim, three covers, the menu); every label names its row right of the
// picture, left-aligned, on a row of its own that no other label overlaps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/math/Screen.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiLabel.h"

namespace MenusTest {

inline void expectOneRowToEachKeyOrButton(const std::function<const guiLabel*(const char16_t*)>& label,
                                   const Tolm::Rect& picture,
                                   const std::function<bool(const guiLabel&)>& placed = {}) {
    // Top to bottom, as the picture's rows stand.
    const char16_t* const rows[] = {u"LABEL_MyszkaFire",   u"LABEL_MyszkaReload", u"LABEL_MyszkaGrenade",
                                    u"LABEL_MyszkaAlternativeFire", u"LABEL_MyszkaAiming", u"LABEL_MyszkaCoverL",
                                    u"LABEL_MyszkaCoverC", u"LABEL_MyszkaCoverR", u"LABEL_MyszkaMenu"};
    constexpr int kRows = static_cast<int>(std::size(rows));
    const float rowHeight = picture.height / kRows;
    const float pictureRight = picture.x + picture.width;
    float previousBottom = -1e9f;
    for (int row = 0; row < kRows; ++row) {
        const std::string name = Tolm::narrow(rows[row]);
        const guiLabel* shown = label(rows[row]);
        ASSERT_NE(shown, nullptr) << name;
        const Tolm::Rect r = shown->rect();
        EXPECT_EQ(shown->horizontalAlignment(), 1) << name;
        EXPECT_FALSE(shown->text().empty()) << name << " names no action";
        EXPECT_GE(r.x, pictureRight) << name << " stands right of the picture";
        EXPECT_NEAR(r.y, picture.y + row * rowHeight, 1e-4f) << name << " stands beside row " << row << " of the picture";
        EXPECT_GE(r.y, previousBottom - 1e-4f) << name << " overlaps the row above it";
        previousBottom = r.y + r.height;
        if (placed) {
            EXPECT_TRUE(placed(*shown)) << name << " stays inside the panel";
        }
    }
}

}  // namespace MenusTest
