#include "render/shaders/ShaderObjects.h"

#include "platform/gpu/Device.h"

namespace Tolm_render {

std::atomic<int> ShaderObject::liveCount_{0};

ShaderObject::ShaderObject(std::string text) : text_(std::move(text)) { ++liveCount_; }

ShaderObject::~ShaderObject() { --liveCount_; }

int ShaderObject::liveCount() { return liveCount_.load(); }

Tolm::Gpu::VertexShader* VertexShaderObject::deviceShader(Tolm::Gpu::Device* device) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shader_ == nullptr && device != nullptr) shader_ = device->createVertexShader(text());
    return shader_;
}

void VertexShaderObject::releaseDeviceShader() {
    std::lock_guard<std::mutex> lock(mutex_);
    Tolm::Gpu::releaseAndNull(shader_);
}

Tolm::Gpu::PixelShader* PixelShaderObject::deviceShader(Tolm::Gpu::Device* device) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shader_ == nullptr && device != nullptr) shader_ = device->createPixelShader(text());
    return shader_;
}

void PixelShaderObject::releaseDeviceShader() {
    std::lock_guard<std::mutex> lock(mutex_);
    Tolm::Gpu::releaseAndNull(shader_);
}

}  // namespace Tolm_render
