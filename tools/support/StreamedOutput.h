#pragma once
// An output file written slice by slice that appears whole or not at all: the slices go to a
// temporary file beside the path, which publish() renames over it. A path naming a device or a
// pipe (/dev/null, /dev/stdout) is written in place, since a file renamed there would replace
// it. An output never published removes its temporary file, so a failed run leaves nothing
// that could pass for the output.
#include <string>

class StreamedOutput {
public:
    explicit StreamedOutput(std::string path);
    ~StreamedOutput();
    StreamedOutput(const StreamedOutput&) = delete;
    StreamedOutput& operator=(const StreamedOutput&) = delete;

    // Where the slices go; whatever writes them must be closed before publish() or the end.
    const std::string& writePath() const { return writePath_; }
    // Puts the finished file in place; false, with errno telling why, when it cannot be.
    [[nodiscard]] bool publish();

private:
    std::string path_;
    std::string writePath_;
    bool published_ = false;
};
