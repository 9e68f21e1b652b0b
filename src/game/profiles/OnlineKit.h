#pragma once
// The online-services kit as the game uses it: seven operations named by their role. The
// game runs on OfflineKit, which reports the services as unavailable; no network library is
// linked.
#include <array>
#include <cstdint>
#include <string>

struct OnlineLoginResponse {
    int loginResult = 0;
    int profileId = 0;
    std::array<uint8_t, 964> certificate{};
    std::array<uint8_t, 536> privateData{};
    std::string nick;
};

using OnlineLoginCallback = void (*)(int httpResult, const OnlineLoginResponse& response, void* userData);

class OnlineKit {
public:
    // Answers of availabilityCheckStep.
    static constexpr int kPending = 0;
    static constexpr int kAvailable = 1;
    static constexpr int kUnavailable = 2;
    static constexpr int kTemporarilyUnavailable = 3;

    virtual ~OnlineKit() = default;
    virtual void startAvailabilityCheck(const std::string& gameName) = 0;
    virtual int availabilityCheckStep() = 0;
    virtual void initCore() = 0;
    // 0 on success.
    virtual int initCompetition(int gameId, void** handle) = 0;
    virtual void setWebServiceCredentials(const std::string& accessKey, int gameId, const std::string& secretKey) = 0;
    // The callback runs later, from coreStep.
    virtual void requestUniqueNickLogin(int gameId, int partnerCode, int namespaceId, const std::string& nick,
                                        const std::string& password, const std::string& extra,
                                        OnlineLoginCallback callback, void* userData) = 0;
    virtual void coreStep(int flags) = 0;
};

// Services are never available.
class OfflineKit : public OnlineKit {
public:
    void startAvailabilityCheck(const std::string&) override {}
    int availabilityCheckStep() override { return kUnavailable; }
    void initCore() override {}
    int initCompetition(int, void**) override { return -1; }
    void setWebServiceCredentials(const std::string&, int, const std::string&) override {}
    void requestUniqueNickLogin(int, int, int, const std::string&, const std::string&, const std::string&,
                                OnlineLoginCallback, void*) override {}
    void coreStep(int) override {}
};
