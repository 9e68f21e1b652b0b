/*
 * Holds the file handling that the sound loaders share and picks a loader from a file's first
 * bytes. attach drops the previous file, runs the derived class's open, and takes ownership only
 * once that succeeds; the destructor and replaceFile then delete only an owned file.
 */
#include "audio/SoundLoader.h"

#include <cstring>

#include "audio/OggLoader.h"
#include "audio/WAVLoader.h"
#include "engine/core/Log.h"

namespace Tolm {

SoundLoader::~SoundLoader() {
    if (ownsFile_) delete file_;
}

int64_t SoundLoader::tell() { return 0; }

int64_t SoundLoader::seek(int64_t) { return tell(); }

bool SoundLoader::attach(IFile* file, bool owns) {
    replaceFile(nullptr, false);
    if (file == nullptr) return false;
    file_ = file;
    // Ownership stays off while open runs, so a failure leaves the single delete below to attach.
    ownsFile_ = false;
    if (!open(file)) {
        file_ = nullptr;
        if (owns) delete file;
        return false;
    }
    ownsFile_ = owns;
    return true;
}

bool SoundLoader::playableRate(int64_t rate, const IFile* file) {
    if (rate >= kMinRate && rate <= kMaxRate) return true;
    const char* name = file != nullptr && file->name() != nullptr ? file->name() : "?";
    logWarning(engineLog, "Sound %s refused: sample rate %lld Hz is outside %lld to %lld Hz\n", name,
               static_cast<long long>(rate), static_cast<long long>(kMinRate), static_cast<long long>(kMaxRate));
    return false;
}

void SoundLoader::replaceFile(IFile* file, bool owns) {
    // Passing the current file again changes only its ownership, without deleting it.
    if (ownsFile_ && file_ != file) delete file_;
    file_ = file;
    ownsFile_ = owns;
}

const char* SoundLoader::name() const {
    if (file_ == nullptr) return nullptr;
    const char* full = file_->name();
    if (full == nullptr) return nullptr;
    const char* slash = std::strrchr(full, '/');
    return slash ? slash + 1 : full;
}

SoundLoader* createSoundLoader(const uint8_t firstBytes[4]) {
    if (std::memcmp(firstBytes, "RIFF", 4) == 0) return new WAVLoader();
    if (std::memcmp(firstBytes, "OggS", 4) == 0) return new OggLoader();
    return nullptr;
}

}  // namespace Tolm
