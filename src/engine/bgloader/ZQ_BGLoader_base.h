#pragma once
// Loads files on the launcher's worker, one resource per path with a reference count.
//
// A request returns at once a resource whose payload is still empty; the worker fills it.
// A second request for the same path returns the same resource (one more reference) and, while
// it is still queued, moves it to the new key (kLoadNow: to the front, and the request
// returns only when it has run). The last release takes a queued resource out of the queue
// unloaded, waits for one that is loading, and deletes it.
//
// A run counts as finished whether or not the load succeeded: state kDone, and failed() tells
// the two apart. A failed resource stays as it is (its payload empty) until its last release;
// requests in between get it again without a retry.
//
// Lock order: the path mutex before the launcher's. No wait for the worker ever holds the path
// mutex, because a load on the worker may itself request resources (an object its textures).
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/bgloader/ZQ_BGLauncher.h"

namespace Tolm {
class IFile;
}

class ZQ_BGLoader_base : public ZQ_BGLauncher {
public:
    class Resource : public ZQ_BGLauncher::Task {
    public:
        // Closes a file left open.
        ~Resource() override;

        // Logs "BGLoading %s\n" (level 4), opens the path when no file is open, loads, logs
        // "Loaded %s successfully\n" (level 4) or "Failed to load %s\n" (level 2) and closes
        // the file.
        void run() override;
        // Opens the path through the file system (flags 0x403) unless a file is open.
        void prepare() override;
        // Fills the payload from the file (null when it did not open); false on failure.
        [[nodiscard]] virtual bool load(Tolm::IFile* file) = 0;
        // The payload handed to callers: releasePayload and payloadFinished find the resource
        // by it. Null when there is none (it is then not findable).
        virtual const void* payload() const = 0;

        [[nodiscard]] bool finished() const { return state() == kDone; }
        // True once a finished run failed to load.
        [[nodiscard]] bool failed() const { return finished() && failed_.load(std::memory_order_acquire); }
        // Guarded by the path mutex.
        [[nodiscard]] int references() const { return references_; }

    private:
        friend class ZQ_BGLoader_base;
        int references_ = 0;
        // Releases that dropped the path mutex to wait for this load; the last of them deletes.
        int waitingReleases_ = 0;
        Tolm::IFile* file_ = nullptr;
        std::atomic<bool> failed_{false};
    };

    class ResourceFactory {
    public:
        virtual ~ResourceFactory() = default;
        // A new resource of the factory's type.
        virtual Resource* create() const = 0;
    };

    ZQ_BGLoader_base() = default;
    // Stops the worker, then deletes every resource still registered. Payloads that hold other
    // resources give them back through releasePayload (or a face built on it), never by a
    // Resource pointer, which may already be gone by then.
    ~ZQ_BGLoader_base() override;

    // (class << 32) + the file's load-order hint, which is 0 for every kind of file.
    static int64_t priorityKey(const char* path, int priorityClass);

    // The path's resource with one reference more, made by the factory and queued under the key
    // when the path has none. Null only when the factory makes nothing.
    Resource* request(const std::string& path, int64_t key, const ResourceFactory& factory);
    // One reference less; at zero the resource is dropped from the queue (or its load waited
    // for) and deleted. Null is ignored.
    void release(Resource* resource);

    // Clears the caller's pointer and releases the resource holding that payload; null and
    // payloads that no resource holds are ignored.
    template <class T>
    void releasePayload(T*& payload) {
        const void* held = payload;
        payload = nullptr;
        releasePayloadAt(held);
    }
    // Whether the resource holding the payload has run, and whether that run failed; false
    // for a payload no resource holds.
    [[nodiscard]] bool payloadFinished(const void* payload);
    [[nodiscard]] bool payloadFailed(const void* payload);

    // Registered resources (tests and the exit report).
    [[nodiscard]] size_t resourceCount();
    // Their paths, in order, each with its references (tests).
    [[nodiscard]] std::map<std::string, int> resourceReferences();

protected:
    // Deletes every resource still registered; the worker must be stopped. A derived loader
    // whose faces payloads give things back through calls it in its own destructor, while
    // those faces still exist.
    void deleteResources() { deleteResourcesExcept(nullptr); }
    // The same, but resources that kept (when given) answers true for stay registered.
    void deleteResourcesExcept(bool (*kept)(const Resource& resource));
    // The resource holding the payload, or null; the caller holds the path mutex.
    Resource* findPayloadLocked(const void* payload);
    Tolm::Mutex& pathMutex() { return pathMutex_; }

private:
    void releasePayloadAt(const void* payload);
    // Runs or waits until the resource is finished; the path mutex is held once on entry and
    // on return, but not while waiting for the worker.
    void loadNow(Resource* resource);
    void waitUnlocked(Resource* resource);

    Tolm::Mutex pathMutex_;
    std::map<std::string, Resource*> paths_;
    std::unordered_map<const void*, Resource*> payloads_;
};
