#pragma once
// An effect owned by a bus: deleting it takes it off the bus.
namespace Tolm {

class AudioEffect {
public:
    AudioEffect() = default;
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;
    virtual ~AudioEffect() = default;
};

}  // namespace Tolm
