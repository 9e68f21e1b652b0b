#include "render/shaders/ShaderObjects.h"

namespace Tolm_render {

std::atomic<int> ShaderObject::liveCount_{0};

ShaderObject::ShaderObject(std::string text) : text_(std::move(text)) { ++liveCount_; }

ShaderObject::~ShaderObject() { --liveCount_; }

int ShaderObject::liveCount() { return liveCount_.load(); }

}  // namespace Tolm_render
