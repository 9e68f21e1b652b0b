/*
 * Answers texture queries with the values given at construction, for tests that need a texture's
 * identity and byte count but no pixels.
 */
#pragma once
// A texture without a device: a size, a type and the file it was made from.
#include <string>

#include "render/IRenderTexture.h"

class FakeTexture : public Tolm_render::IRenderTexture {
public:
    FakeTexture(std::string file, long long bytes, int type = Tolm_render::kTexture2D)
        : file_(std::move(file)), bytes_(bytes), type_(type) {}

    int32_t getWidth() const override { return 1; }
    int32_t getHeight() const override { return 1; }
    int32_t getFormat() const override { return 1; }
    int32_t getType() const override { return type_; }
    // Both pixel calls refuse and leave the caller's buffer untouched.
    bool readPixels(void*) override { return false; }
    bool writePixels(const void*) override { return false; }
    // The given byte count is reported as managed memory; memorySize stays 0.
    int64_t managedMemorySize() const override { return bytes_; }
    int64_t memorySize() const override { return 0; }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    long long bytes_;
    int type_;
};
