#pragma once
// The registry of material shader declarations, by name without regard to case. Files are
// read from the root folder + "Materials/" on first request and cached; a missing or invalid
// file is not cached, so a later request tries again.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Mutex.h"
#include "render/shaders/ShaderDecl.h"

namespace Tolm_render {

class ShaderDeclMap {
public:
    ShaderDeclMap() = default;
    ShaderDeclMap(const ShaderDeclMap&) = delete;
    ShaderDeclMap& operator=(const ShaderDeclMap&) = delete;

    // The engine's registry; the device context sets its root to "<engine folder>/shaders/".
    static ShaderDeclMap& instance();

    void setRoot(const std::string& root);
    [[nodiscard]] std::string root() const;

    // The declaration of that name (any case), or null when its file is missing or invalid.
    // A cached declaration's file name is the lower-cased lookup name.
    ShaderDecl* get(const std::string& name);

    // Requests every file of the "Materials/" folder whose name does not begin with ".".
    void preloadAll();

private:
    mutable Tolm::Mutex mutex_;
    std::string root_;
    std::map<std::string, std::unique_ptr<ShaderDecl>> decls_;
};

}  // namespace Tolm_render
