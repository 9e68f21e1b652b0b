/*
 * Compiles a program text between its stage's prelude and epilogue, and frees the GL shader when
 * the object is destroyed.
 */
#include "platform/gpu/Shader.h"

#include "engine/core/Log.h"
#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/ShaderPrelude.h"

namespace Tolm::Gpu {

Shader::Shader(Device* device, bool vertex, std::string text) : Resource(device), vertex_(vertex), text_(std::move(text)) {}

void Shader::compileGl() {
    GLuint name = glCreateShader(vertex_ ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const std::string& prelude = vertex_ ? vertexPrelude() : pixelPrelude();
    static const std::string none;
    const std::string& epilogue = vertex_ ? none : pixelEpilogue();
    const char* sources[3] = {prelude.c_str(), text_.c_str(), epilogue.c_str()};
    GLint lengths[3] = {GLint(prelude.size()), GLint(text_.size()), GLint(epilogue.size())};
    glShaderSource(name, 3, sources, lengths);
    glCompileShader(name);
    GLint ok = GL_FALSE;
    glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
    // The name is kept even when compilation fails, so destroyGl still deletes it.
    glName_ = name;
    compiled_ = ok == GL_TRUE;
    failed_ = !compiled_;
    if (failed_) {
        char message[2048] = {};
        glGetShaderInfoLog(name, sizeof(message) - 1, nullptr, message);
        logError(engineLog, "gpu: %s shader does not compile:\n%s\n", vertex_ ? "vertex" : "pixel", message);
    }
}

void Shader::destroyGl() {
    // A shader that was never compiled has no name, and one already destroyed returns here too.
    if (glName_ == 0) return;
    // The device must drop the name before it is deleted, as GL may give the same number to a
    // later shader.
    device()->impl_->forgetShader(glName_);
    glDeleteShader(glName_);
    glName_ = 0;
}

}  // namespace Tolm::Gpu
