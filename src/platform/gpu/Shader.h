#pragma once
// Vertex and pixel shaders made from GLSL program text (see ShaderPrelude.h for what the text
// may use). Compilation runs on the device thread; a shader made on another thread is
// compiled at the device thread's next run of its work queue. A shader whose text does not
// compile logs the compiler's message once and draws nothing.
#include <cstdint>
#include <string>

#include "platform/gpu/Resource.h"

namespace Tolm::Gpu {

class Shader : public Resource {
public:
    bool isVertex() const { return vertex_; }
    const std::string& text() const { return text_; }

protected:
    Shader(Device* device, bool vertex, std::string text);
    void destroyGl() override;

private:
    friend class Device;
    friend struct DeviceImpl;
    void compileGl();
    bool vertex_;
    std::string text_;
    // Device thread only.
    uint32_t glName_ = 0;
    bool compiled_ = false;
    bool failed_ = false;
};

class VertexShader : public Shader {
private:
    friend class Device;
    VertexShader(Device* device, std::string text) : Shader(device, true, std::move(text)) {}
};

class PixelShader : public Shader {
private:
    friend class Device;
    PixelShader(Device* device, std::string text) : Shader(device, false, std::move(text)) {}
};

}  // namespace Tolm::Gpu
