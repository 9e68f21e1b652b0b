#pragma once
// The sign-in screen of one player. Until profiles can be chosen it answers at once with its
// answer and slot, "DONE" and -1 (play without a profile), and holds no profile slots.
#include <string>

#include "engine/core/WideString.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class SignInModul : public Modul, public Singleton<SignInModul> {
public:
    using Singleton<SignInModul>::instance;

    // The result string and the chosen slot (-1: no profile).
    Tolm::WString show(Tolm::WString& result, int player, int& slot, bool manage, Modul* parent, bool drawParent,
                       int updateParent);
    // Gives the player's profile slot back to the profile list.
    void releaseProfileSlot(int slot);

    void update() override {}
    void render() override {}
    void start() override {}
    void loadResources() override {}
    void refreshHints() override {}

    Tolm::WString answer = u"DONE";
    int answerSlot = -1;
};
