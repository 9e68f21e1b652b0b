#include "game/profiles/OnlineServices.h"

#include <string.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "engine/core/Mutex.h"

namespace {

OnlineKit* kit = nullptr;
int status = 0;
int loginResult = 0;
// The login lock is held from a request until its callback; the same thread may take it
// again for a second request while the first is pending.
std::unique_ptr<Tolm::Mutex> loginMutex;
int loginHeld = 0;
std::unique_ptr<Tolm::Mutex> leaderboardMutex;
// The nick of each request the kit has not answered yet, by the number the kit hands back; the
// last request made is the one the login result is for.
std::map<uintptr_t, std::string> askedNicks;
uintptr_t lastRequest = 0;
int profileId = 0;
std::string nick;
std::array<uint8_t, 964> certificate{};
std::array<uint8_t, 536> privateData{};

void print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void releaseLogin() {
    if (loginHeld == 0) return;
    --loginHeld;
    loginMutex->unlock();
}

// An answer is taken for the last request only when it answers a request for that nick: the
// answer to a request left waiting under another nick logs nobody in for the last one. An
// answer to no request of ours is dropped.
void loginCallback(int httpResult, const OnlineLoginResponse& response, void* userData) {
    const auto asked = askedNicks.find(reinterpret_cast<uintptr_t>(userData));
    if (asked == askedNicks.end()) return;
    const auto last = askedNicks.find(lastRequest);
    const bool forTheLast = last != askedNicks.end() && last->second == asked->second;
    askedNicks.erase(asked);
    if (forTheLast) {
        onOnlineLoginResult(httpResult, response);
    } else {
        releaseLogin();
    }
}

}  // namespace

OnlineIdentity& onlineIdentity() {
    static OnlineIdentity identity;
    return identity;
}

int onlineServiceStatus() { return status; }

void initOnlineServices(OnlineKit& onlineKit, const std::function<void()>& pump, std::chrono::milliseconds limit) {
    kit = &onlineKit;
    const OnlineIdentity& identity = onlineIdentity();
    kit->startAvailabilityCheck(identity.gameName);
    const auto end = std::chrono::steady_clock::now() + limit;
    int answer = kit->availabilityCheckStep();
    while (answer == OnlineKit::kPending && std::chrono::steady_clock::now() < end) {
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        answer = kit->availabilityCheckStep();
    }
    if (answer == OnlineKit::kTemporarilyUnavailable) {
        print("Online services are temporarily unavailable.\n");
        status = 0;
        return;
    }
    if (answer != OnlineKit::kAvailable) {
        print("Online services are unavailable\n");
        status = -1;
        return;
    }
    print("Online Services are available\n");
    status = 1;
    kit->initCore();
    void* competition = nullptr;
    if (kit->initCompetition(identity.gameId, &competition) != 0) {
        print("Failed to initialize sc\n");
        status = -1;
        return;
    }
    kit->setWebServiceCredentials(identity.accessKey, identity.gameId, identity.secretKey);
    loginMutex = std::make_unique<Tolm::Mutex>();
    leaderboardMutex = std::make_unique<Tolm::Mutex>();
}

void requestOnlineLogin(const std::string& loginNick, std::string password) {
    if (loginMutex) {
        loginMutex->lock();
        ++loginHeld;
    }
    if (status == 1) {
        loginResult = 0;
        nick.clear();
        askedNicks[++lastRequest] = loginNick;
        kit->requestUniqueNickLogin(onlineIdentity().gameId, 0, 1, loginNick, password, "", loginCallback,
                                    reinterpret_cast<void*>(lastRequest));
    } else {
        loginResult = status - 3;
        releaseLogin();
    }
    explicit_bzero(password.data(), password.size());
}

void onOnlineLoginResult(int httpResult, const OnlineLoginResponse& response) {
    if (httpResult != 0) {
        std::printf("Failed on player login, HTTP error: %d", httpResult);
        std::fflush(stdout);
        releaseLogin();
        loginResult = -1;
        return;
    }
    if (response.loginResult != 0) {
        std::printf("Failed on player login, Login result: %d", response.loginResult);
        std::fflush(stdout);
        releaseLogin();
        loginResult = -2;
        return;
    }
    profileId = response.profileId;
    certificate = response.certificate;
    privateData = response.privateData;
    nick = response.nick;
    // Nothing here signs later requests with them, so they are not kept past the login.
    explicit_bzero(certificate.data(), certificate.size());
    explicit_bzero(privateData.data(), privateData.size());
    releaseLogin();
    loginResult = 1;
    std::printf("Player '%s' logged in.\n", nick.c_str());
    std::fflush(stdout);
}

int pollOnlineLogin() {
    if (kit != nullptr) kit->coreStep(0);
    return loginResult;
}

const std::string& onlineNick() { return nick; }
int onlineProfileId() { return profileId; }
Tolm::Mutex* onlineLeaderboardMutex() { return leaderboardMutex.get(); }

void resetOnlineServices() {
    while (loginHeld > 0) releaseLogin();
    loginMutex.reset();
    leaderboardMutex.reset();
    askedNicks.clear();
    kit = nullptr;
    status = 0;
    loginResult = 0;
    profileId = 0;
    nick.clear();
}
