/*
 * Picks the path an output is written to, then renames the file into place or removes it.
 */
#include "StreamedOutput.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "engine/files/LineFiles.h"

StreamedOutput::StreamedOutput(std::string path) : path_(std::move(path)) {
    // The process id keeps two runs with the same target from writing into one temporary file.
    writePath_ = Tolm::isDeviceOrPipe(path_) ? path_ : path_ + ".partial-" + std::to_string(::getpid());
}

StreamedOutput::~StreamedOutput() {
    if (!published_ && writePath_ != path_) std::remove(writePath_.c_str());
}

bool StreamedOutput::publish() {
    published_ = writePath_ == path_ || std::rename(writePath_.c_str(), path_.c_str()) == 0;
    return published_;
}
