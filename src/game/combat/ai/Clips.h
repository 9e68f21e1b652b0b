#pragma once
// The animation clips of an enemy model: time ranges of its one animation track, named in
// the model's "frames.txt". Scripts and controllers hold clip indices, never names. Indices
// 0 to 3 are fixed: "_START", "_INSTANT", the empty name (percentage transitions) and
// "__NULL__" (keep the current clip); the file's clips follow from 4.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Blob;

struct Clip {
    float start = 0.0f;
    float end = 0.0f;

    friend bool operator==(const Clip&, const Clip&) = default;
};

using ClipIndex = std::map<std::string, int32_t>;

enum FixedClip : int32_t { kClipStart = 0, kClipInstant = 1, kClipPercent = 2, kClipNull = 3 };

// The clip of a name; a name the map does not hold is entered with index 0 and gives 0, so a
// misspelt clip behaves as "_START".
int32_t clipIndexOf(ClipIndex& index, const std::string& name);

// Reads a frame file from the archive into empty clip lists: the four fixed clips, then one
// clip per line that starts with "#": `#"NAME", m.s.h, m.s.h` or `#"NAME", 1.5, 3.25` (times
// in seconds). A name that contains "DEATH" also enters deathClips. A missing file gives the
// fixed clips only; a line whose times read in neither form, or read past the float range,
// gives {0, 0}, logged with file and line.
void readFrameFile(const Blob& archive, const std::string& path, std::vector<Clip>& clips, ClipIndex& clipIndex,
                   ClipIndex& deathClips);
