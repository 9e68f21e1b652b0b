#pragma once
// A sample buffer on the device.
namespace Tolm {

class BasicSoundLoader;

class HWBuffer {
public:
    HWBuffer() = default;
    HWBuffer(const HWBuffer&) = delete;
    HWBuffer& operator=(const HWBuffer&) = delete;
    virtual ~HWBuffer() = default;

    // Reads the buffer's frames from source, converted to the buffer's type.
    virtual bool fill(BasicSoundLoader* source) = 0;
    virtual bool isReady() = 0;
};

}  // namespace Tolm
