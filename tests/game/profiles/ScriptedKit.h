/*
 * Takes the place of the online services in tests, with nothing answered until the code under test
 * steps it. A login request is recorded and its callback queued; coreStep then pairs the oldest
 * waiting callback with the oldest scripted login. Script and records are public, so a test fills
 * the one beforehand and reads the other afterwards.
 */
#pragma once
// An online kit that answers from a script: the availability answers in order (the last one
// repeats), the competition interface's result, and canned logins answered at the next core
// step. It records what it was handed.
#include <deque>
#include <string>
#include <vector>

#include "game/profiles/OnlineKit.h"

namespace ProfileTest {

class ScriptedKit : public OnlineKit {
public:
    struct Login {
        int httpResult = 0;
        OnlineLoginResponse response;
    };

    void startAvailabilityCheck(const std::string& gameName) override { checkedName = gameName; }
    int availabilityCheckStep() override {
        ++steps;
        // The deque must not be empty here. With answers A and B, successive steps return A, B, B.
        const int answer = availability.front();
        if (availability.size() > 1) availability.pop_front();
        return answer;
    }
    void initCore() override { coreReady = true; }
    // The out pointer is left untouched, whatever the result.
    int initCompetition(int, void**) override { return competitionResult; }
    void setWebServiceCredentials(const std::string& accessKey, int, const std::string&) override {
        credentialsSet = true;
        givenAccessKey = accessKey;
    }
    void requestUniqueNickLogin(int, int partnerCode, int namespaceId, const std::string& nick,
                                const std::string& password, const std::string&, OnlineLoginCallback callback,
                                void* userData) override {
        requests.push_back({nick, password, partnerCode, namespaceId});
        pending.push_back({callback, userData});
    }
    void coreStep(int) override {
        // Whichever side has more entries keeps the rest for a later step, so a request without a
        // scripted login stays unanswered.
        while (!pending.empty() && !logins.empty()) {
            const Pending p = pending.front();
            const Login login = logins.front();
            // Both entries are removed before the callback runs, so a callback that makes a new
            // request or steps again cannot meet this one twice.
            pending.pop_front();
            logins.pop_front();
            p.callback(login.httpResult, login.response, p.userData);
        }
    }

    std::deque<int> availability{kAvailable};
    int competitionResult = 0;
    std::deque<Login> logins;

    struct Request {
        std::string nick;
        std::string password;
        int partnerCode;
        int namespaceId;
    };
    std::vector<Request> requests;
    std::string checkedName;
    std::string givenAccessKey;
    // Counts availability polls, not core steps.
    int steps = 0;
    bool coreReady = false;
    bool credentialsSet = false;

private:
    struct Pending {
        OnlineLoginCallback callback;
        void* userData;
    };
    std::deque<Pending> pending;
};

}  // namespace ProfileTest
