#pragma once
// Vertex and pixel shader objects made from the database's program text. They belong to the
// shader database; programs only point at them. The device object behind each is made on
// first use by the device thread, because GL objects may only be created there.
#include <atomic>
#include <mutex>
#include <string>

namespace Tolm::Gpu {
class Device;
class VertexShader;
class PixelShader;
}  // namespace Tolm::Gpu

namespace Tolm_render {

class ShaderObject {
public:
    explicit ShaderObject(std::string text);
    virtual ~ShaderObject();
    ShaderObject(const ShaderObject&) = delete;
    ShaderObject& operator=(const ShaderObject&) = delete;

    [[nodiscard]] const std::string& text() const { return text_; }

    // Live shader objects, for the renderer's statistics.
    [[nodiscard]] static int liveCount();

private:
    std::string text_;
    static std::atomic<int> liveCount_;
};

class VertexShaderObject final : public ShaderObject {
public:
    using ShaderObject::ShaderObject;
    // Lets the device shader go: a database reload or a database of its own ends its objects
    // while a device may still hold their shaders.
    ~VertexShaderObject() override;
    // The device shader of this device, made from the text on its first use there; null
    // without a device.
    Tolm::Gpu::VertexShader* deviceShader(Tolm::Gpu::Device* device);
    // Releases the device shader (renderer shutdown); a later use makes it again.
    void releaseDeviceShader();

private:
    std::mutex mutex_;
    Tolm::Gpu::VertexShader* shader_ = nullptr;
};

class PixelShaderObject final : public ShaderObject {
public:
    using ShaderObject::ShaderObject;
    ~PixelShaderObject() override;
    Tolm::Gpu::PixelShader* deviceShader(Tolm::Gpu::Device* device);
    void releaseDeviceShader();

private:
    std::mutex mutex_;
    Tolm::Gpu::PixelShader* shader_ = nullptr;
};

}  // namespace Tolm_render
