#pragma once
// One of the mixer's 32 groups, indexed by the sound category the game passes. The next
// update applies changes to every slot of the group.

struct SoundGroup {
    float volume = 1.0f;
    float pitch = 1.0f;
    bool paused = false;
    // True: through the effects bus (and its compressor) into the master bus; false: straight
    // into the master bus.
    bool route = true;
    // Kept for the record layout; always 0 here and never applied.
    float sendLevel = 0.0f;
};
