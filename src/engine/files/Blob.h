#pragma once
// A packed read-only archive, loaded whole into memory and searched through the name index
// at its start (see BlobIndex.h). Entry names are lower case with "/" separators; lookups
// turn "\" into "/" and A-Z into lower case first. Entries open as memory files that point
// into the archive, so they must be deleted before it.
//
// An archive that is missing, fails its digest check or holds a malformed index is empty:
// every open gives null and list gives nothing; status() says which it was.
#include <string>
#include <vector>

#include "engine/core/LookupProbes.h"
#include "engine/files/MemFile.h"

class Blob {
public:
    enum class Status { Loaded, Missing, DigestMismatch, Malformed };

    // Reads the whole file (opened with flags 3) and computes its MD5. expected is 32
    // lower-case hex digits or null; a different digest (compared exactly, case included)
    // prints "Blob <path> MD5 mismatch, current hash: <digest>" on standard output. Without
    // an expected digest the digest is logged at information level. A malformed index is
    // logged as an error.
    Blob(const std::string& path, const char* expected);
    // The same over bytes already in memory; name stands for the path in messages.
    Blob(const std::string& name, std::vector<uint8_t> bytes, const char* expected);
    // An empty archive that stands for none at all: status Missing, nothing logged.
    Blob() = default;
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    Status status() const { return status_; }
    bool empty() const { return data_ == nullptr; }
    // The computed digest in lower-case hex ("" when the file was missing).
    const std::string& digest() const { return digest_; }

    // A read-only memory file over the entry, named exactly as passed, or null when the
    // archive is empty or has no such entry (size 0 entries cannot be found; a loaded archive
    // logs the entry it lacks as a miss, MissedLookup.h). Caller owns it.
    Tolm::MemFile* open(const std::string& name) const;
    // Whether the archive has the entry, logging nothing: for the lookups that ask
    // (LookupProbes.h).
    bool has(const std::string& name, Tolm::Probe why) const;
    // Makes every later miss of open quiet, for an archive whose lookups all ask
    // (LookupProbes.h).
    void answerMissesQuietly(Tolm::Probe why) { quiet_ = true, (void)why; }
    // Appends the names of all entries under the folder prefix, in index order.
    void list(const std::string& folder, std::vector<std::string>& names) const;

    // "\" to "/", A-Z to lower case, every other byte kept.
    static std::string normalise(const std::string& name);

private:
    void load(const std::string& name, const char* expected);
    // The entry node of a normalised name below node, or null.
    const uint8_t* find(const std::string& name, const uint8_t* node) const;
    void collect(const std::string& prefix, size_t used, std::vector<std::string>& names, const uint8_t* node,
                 const std::string& nameSoFar) const;

    std::vector<uint8_t> bytes_;
    const uint8_t* data_ = nullptr;
    std::string digest_;
    std::string name_;  // the path, as misses name it
    bool quiet_ = false;
    Status status_ = Status::Missing;
};
