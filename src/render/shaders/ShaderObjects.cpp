#include "render/shaders/ShaderObjects.h"

#include "platform/gpu/Device.h"

namespace Tolm_render {

std::atomic<int> ShaderObject::liveCount_{0};

ShaderObject::ShaderObject(std::string text) : text_(std::move(text)) { ++liveCount_; }

ShaderObject::~ShaderObject() { --liveCount_; }

int ShaderObject::liveCount() { return liveCount_.load(); }

namespace {

// A shader made by another device (or by one that is gone: its device reads null) is of no
// use to this one; it is let go and made again.
template <class Shader>
void dropIfForeign(Shader*& shader, Tolm::Gpu::Device* device) {
    if (shader != nullptr && shader->device() != device) Tolm::Gpu::releaseAndNull(shader);
}

}  // namespace

VertexShaderObject::~VertexShaderObject() { Tolm::Gpu::releaseAndNull(shader_); }

Tolm::Gpu::VertexShader* VertexShaderObject::deviceShader(Tolm::Gpu::Device* device) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropIfForeign(shader_, device);
    if (shader_ == nullptr && device != nullptr) shader_ = device->createVertexShader(text());
    return shader_;
}

void VertexShaderObject::releaseDeviceShader() {
    std::lock_guard<std::mutex> lock(mutex_);
    Tolm::Gpu::releaseAndNull(shader_);
}

PixelShaderObject::~PixelShaderObject() { Tolm::Gpu::releaseAndNull(shader_); }

Tolm::Gpu::PixelShader* PixelShaderObject::deviceShader(Tolm::Gpu::Device* device) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropIfForeign(shader_, device);
    if (shader_ == nullptr && device != nullptr) shader_ = device->createPixelShader(text());
    return shader_;
}

void PixelShaderObject::releaseDeviceShader() {
    std::lock_guard<std::mutex> lock(mutex_);
    Tolm::Gpu::releaseAndNull(shader_);
}

}  // namespace Tolm_render
