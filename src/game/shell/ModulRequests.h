#pragma once
// The background-loader requests a screen holds for one kind of resource (its images or its
// 3D objects): one request per path however often the path is asked for, all released
// together. A request whose load finished and failed counts as settled, so a missing file
// cannot keep a loading screen waiting for ever (the loader has already logged it).
//
// Main thread only; the loader's thread fills the payloads behind it.
#include <map>
#include <string>
#include <vector>

#include "engine/bgloader/ZQ_BGLoader_base.h"

template <class Payload>
class ModulRequests {
public:
    // The path's payload; `request` () -> Payload* is called only the first time.
    template <class Request>
    Payload* get(const std::string& path, Request&& request) {
        const auto found = entries_.find(path);
        if (found != entries_.end()) return found->second;
        return entries_.emplace(path, request()).first->second;
    }

    // Gives every request back to the loader, after `before` (path) for each.
    template <class Before>
    void releaseAll(ZQ_BGLoader_base& loader, Before&& before) {
        for (auto& [path, payload] : entries_) {
            before(path);
            loader.releasePayload(payload);
        }
        entries_.clear();
    }

    // True when every payload is ready (`isReady` (Payload&), which must not block) or its
    // load is over and failed; a path the loader refused has nothing to wait for.
    template <class IsReady>
    bool allSettled(ZQ_BGLoader_base& loader, IsReady&& isReady) const {
        for (const auto& [path, payload] : entries_) {
            if (payload == nullptr || isReady(*payload)) continue;
            if (loader.payloadFinished(payload) && loader.payloadFailed(payload)) continue;
            return false;
        }
        return true;
    }

    size_t size() const { return entries_.size(); }
    // The requested paths, in path order.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& entry : entries_) out.push_back(entry.first);
        return out;
    }

private:
    std::map<std::string, Payload*> entries_;
};
