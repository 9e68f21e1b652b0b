#include "engine/bgloader/ZQ_BGLoader_base.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/MissedLookup.h"
#include "engine/files/FileSystem.h"

namespace {
// Disk, read, never through the block cache: a load reads its file once.
constexpr uint32_t kLoadOpenFlags = 0x403;
}  // namespace

ZQ_BGLoader_base::Resource::~Resource() { delete file_; }

void ZQ_BGLoader_base::Resource::prepare() {
    if (file_ == nullptr) file_ = Tolm::FileSystem::instance().open(name(), kLoadOpenFlags);
}

void ZQ_BGLoader_base::Resource::run() {
    Tolm::logInfo(Tolm::engineLog, "BGLoading %s\n", name().c_str());
    prepare();
    if (file_ == nullptr) Tolm::logMissedLookup("the data folder", name());
    const bool loaded = load(file_);
    if (loaded) {
        Tolm::logInfo(Tolm::engineLog, "Loaded %s successfully\n", name().c_str());
    } else {
        Tolm::logError(Tolm::engineLog, "Failed to load %s\n", name().c_str());
    }
    delete file_;
    file_ = nullptr;
    failed_.store(!loaded, std::memory_order_release);
}

ZQ_BGLoader_base::~ZQ_BGLoader_base() {
    stop();
    deleteResources();
}

void ZQ_BGLoader_base::deleteResourcesExcept(bool (*kept)(const Resource& resource)) {
    // One at a time, each unregistered before it goes: a payload's destructor may give back
    // what it still holds (a model its textures). Those still registered are released as
    // usual; those already gone are not found by their payload and so left alone.
    for (;;) {
        Resource* resource;
        {
            std::lock_guard lock(pathMutex_);
            auto next = paths_.begin();
            while (next != paths_.end() && kept != nullptr && kept(*next->second)) ++next;
            if (next == paths_.end()) return;
            resource = next->second;
            paths_.erase(next);
            if (const void* payload = resource->payload()) payloads_.erase(payload);
        }
        delete resource;
    }
}

int64_t ZQ_BGLoader_base::priorityKey(const char* /*path*/, int priorityClass) {
    // No kind of file the file system opens carries a load-order hint (each gives 0), and a
    // path that does not open gives 0 as well, so the key is the class alone. Opening the file
    // here only to read that 0 would cost every request a second open of its file.
    return makeKey(priorityClass, 0);
}

ZQ_BGLoader_base::Resource* ZQ_BGLoader_base::request(const std::string& path, int64_t key,
                                                      const ResourceFactory& factory) {
    std::unique_lock lock(pathMutex_);
    const auto found = paths_.find(path);
    if (found != paths_.end()) {
        Resource* resource = found->second;
        ++resource->references_;
        if (key == kLoadNow) {
            loadNow(resource);
        } else {
            requeue(resource, key);
        }
        return resource;
    }
    Resource* resource = factory.create();
    if (resource == nullptr) return nullptr;
    resource->setName(path);
    resource->references_ = 1;
    paths_.emplace(path, resource);
    if (const void* payload = resource->payload()) payloads_.emplace(payload, resource);
    enqueue(resource, key);
    return resource;
}

void ZQ_BGLoader_base::loadNow(Resource* resource) {
    // A task queued while paused would wait for a worker nothing wakes, and one the stop put
    // back to idle has no worker left at all: run either here instead.
    if (cancel(resource) || resource->state() == kIdle) {
        enqueue(resource, kLoadNow);
        return;
    }
    if (resource->state() == kRunning) waitUnlocked(resource);
}

void ZQ_BGLoader_base::waitUnlocked(Resource* resource) {
    // The caller's reference (or waitingReleases_) keeps the resource alive meanwhile, and its
    // path entry stays, so requests made during the wait find it.
    pathMutex_.unlock();
    waitFor(resource);
    pathMutex_.lock();
}

void ZQ_BGLoader_base::release(Resource* resource) {
    if (resource == nullptr) return;
    {
        std::lock_guard lock(pathMutex_);
        if (--resource->references_ > 0) return;
        // A release that is still waiting for this load deletes it once its wait ends.
        if (resource->waitingReleases_ > 0) return;
        if (!cancel(resource) && resource->state() == kRunning) {
            ++resource->waitingReleases_;
            waitUnlocked(resource);
            --resource->waitingReleases_;
            // Requested again while we waited, or another release is still waiting: not ours now.
            if (resource->references_ > 0 || resource->waitingReleases_ > 0) return;
        }
        paths_.erase(resource->name());
        if (const void* payload = resource->payload()) payloads_.erase(payload);
    }
    // Deleted unlocked: a payload's destructor may release what it requested (a model its
    // textures) and wait for those loads in turn.
    delete resource;
}

ZQ_BGLoader_base::Resource* ZQ_BGLoader_base::findPayloadLocked(const void* payload) {
    const auto found = payloads_.find(payload);
    return found != payloads_.end() ? found->second : nullptr;
}

void ZQ_BGLoader_base::releasePayloadAt(const void* payload) {
    if (payload == nullptr) return;
    Resource* resource;
    {
        std::lock_guard lock(pathMutex_);
        resource = findPayloadLocked(payload);
    }
    // Released outside the lookup's lock, so that a wait in release drops the path mutex
    // entirely; the caller's own reference keeps the resource alive until then.
    release(resource);
}

bool ZQ_BGLoader_base::payloadFinished(const void* payload) {
    std::lock_guard lock(pathMutex_);
    const Resource* resource = findPayloadLocked(payload);
    return resource != nullptr && resource->finished();
}

bool ZQ_BGLoader_base::payloadFailed(const void* payload) {
    std::lock_guard lock(pathMutex_);
    const Resource* resource = findPayloadLocked(payload);
    return resource != nullptr && resource->failed();
}

size_t ZQ_BGLoader_base::resourceCount() {
    std::lock_guard lock(pathMutex_);
    return paths_.size();
}

std::map<std::string, int> ZQ_BGLoader_base::resourceReferences() {
    std::lock_guard lock(pathMutex_);
    std::map<std::string, int> references;
    for (const auto& [path, resource] : paths_) references.emplace(path, resource->references_);
    return references;
}
