#pragma once
// Whole files replaced so that a crash, a kill or a failing disk leaves the old content or the
// new one, never a mix or an empty file: the new content goes to a temporary file beside the
// old one (".<name>." and six letters or digits), is synced, is then renamed over it,
// and the folder holding both is synced, so that the rename itself outlasts a power cut.
#include <string>

namespace Tolm {

// Replaces the file's content with bytes through a temporary file beside it and a rename,
// so a crash leaves the old or the new content, never a mix. A path naming a device or a pipe
// (/dev/null, /dev/stdout) is written in place instead. False (errno telling why, and logged
// unless the file to write could not be created or opened at all) on failure; *opened tells
// whether it could, *placed whether the new content is in place all the same (the folder could
// not be synced after the rename, see FileReplacement::commit) or the old file kept.
[[nodiscard]] bool replaceFileContent(const std::string& path, const std::string& bytes, bool* opened = nullptr,
                                      bool* placed = nullptr);

// A replacement of the file at a path by content that a writer puts, by name, into
// writePath(), for output too large to hold whole: the file appears complete and synced on
// commit() or not at all, as with replaceFileContent, whose temporary files it shares (so
// removeLeftoverTemporaries removes what a killed one left). A path naming a device or a pipe
// is written in place; an uncommitted temporary file goes with the object.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False, with errno telling why, when the temporary file could not be made.
    bool opened() const { return handle_ >= 0 || inPlace_; }
    // Where the content goes; whatever writes it must be closed before commit().
    const std::string& writePath() const { return writePath_; }
    // The temporary file, open for writing at its start; -1 in place or when not opened.
    int handle() const { return handle_; }
    // Syncs the content, puts it in place of the old file and syncs the folder; false, with
    // errno telling why, when any fails: placed() then tells whether the old file is kept or
    // only the folder's sync failed, the new file in place but perhaps not outlasting a power
    // cut. A file system that does not sync folders (its answer EINVAL, ENOTSUP or EOPNOTSUPP)
    // is no failure: the log says once that it was met. Once only.
    [[nodiscard]] bool commit();
    // Whether commit() put the new content in place, even when it then failed.
    bool placed() const { return placed_; }

private:
    std::string target_;
    std::string writePath_;
    int handle_ = -1;
    bool inPlace_ = false;
    bool placed_ = false;
};

// Whether the path names an existing device, pipe or socket: an output that replaceFileContent
// (and any writer that replaces files through a temporary one) writes in place.
bool isDeviceOrPipe(const std::string& path);

// Removes the temporary files a killed replaceFileContent of this path left beside it
// (".<name>." and six letters or digits, regular files only), except those a save in this
// process is still writing. Each removal is logged. Readers of files written through
// replaceFileContent call it before reading, so leftovers go the next time the file is used.
void removeLeftoverTemporaries(const std::string& path);

// Test hook: called with the temporary file's path once its content is synced, just before
// the rename, so a test can stop the process at the worst moment. Null (the default) for none.
void setBeforeReplaceHook(void (*hook)(const std::string& temporary));

// Test hook: called with the folder's path before each folder sync; an answer other than 0
// fails that sync with it as errno, as a file system would. Null (the default) for none.
// Setting it lets the log tell again of a file system that does not sync folders.
void setFolderSyncFault(int (*fault)(const std::string& folder));

}  // namespace Tolm
