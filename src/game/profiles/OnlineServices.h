#pragma once
// The start-up of the online services and the login through the kit. Everything, the kit's
// callbacks included, runs on the main thread.
#include <chrono>
#include <functional>
#include <string>

#include "game/profiles/OnlineKit.h"

namespace Tolm {
class Mutex;
}

// The game's identity towards the kit. Empty until set; never printed or logged.
struct OnlineIdentity {
    std::string gameName;
    int gameId = 0;
    std::string accessKey;
    std::string secretKey;
};
OnlineIdentity& onlineIdentity();

// Service status: 1 available, 0 temporarily unavailable (and before the start-up), -1
// unavailable. Login result: 0 pending, 1 success, -1 network error, -2 invalid login, -3
// temporarily unavailable, -4 unavailable.
int onlineServiceStatus();

// Asks the kit whether its services are available, pumping (when given) and sleeping 10 ms
// between checks, for at most the limit; then sets up the kit. Without services, after the
// limit or when the kit's competition interface fails, the game goes on offline.
void initOnlineServices(OnlineKit& kit, const std::function<void()>& pump = {},
                        std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
// Starts a login, or reports the service status as the login result. The password is wiped
// once the kit has it. The login result follows the last request: an earlier request still
// waiting counts for it when answered only if it asked for the same nick.
void requestOnlineLogin(const std::string& nick, std::string password);
// Takes an answer as the last request's.
void onOnlineLoginResult(int httpResult, const OnlineLoginResponse& response);
// Runs the kit's core step; the login result.
int pollOnlineLogin();

// The logged-in nick and profile id of the last successful login.
const std::string& onlineNick();
int onlineProfileId();
// The mutex the leaderboard's ready flag is read under; null until a start-up made it.
Tolm::Mutex* onlineLeaderboardMutex();

// Back to before the start-up: no kit, no mutexes, status and result 0.
void resetOnlineServices();
