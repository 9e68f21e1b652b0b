/*
 * Loads shader declarations on demand and keeps them under their lower-cased names. One mutex
 * guards both the root and the cache, and get() holds it through reading and parsing, so two
 * threads cannot load the same declaration twice.
 */
#include "render/shaders/ShaderDeclMap.h"

#include <cctype>
#include <vector>

#include "engine/core/Log.h"
#include "render/shaders/EngineFiles.h"

namespace Tolm_render {

namespace {

std::string lowerCase(std::string text) {
    // The cast matters: tolower() is undefined for negative values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

ShaderDeclMap& ShaderDeclMap::instance() {
    static ShaderDeclMap map;
    return map;
}

void ShaderDeclMap::setRoot(const std::string& root) {
    Tolm::MutexLock lock(mutex_);
    root_ = root;
}

std::string ShaderDeclMap::root() const {
    Tolm::MutexLock lock(mutex_);
    return root_;
}

ShaderDecl* ShaderDeclMap::get(const std::string& name) {
    Tolm::MutexLock lock(mutex_);
    const std::string key = lowerCase(name);
    const auto found = decls_.find(key);
    if (found != decls_.end()) return found->second.get();

    // The name comes from a material's "shader" key: it must not leave the materials folder.
    if (!dataNameAllowed(name, true)) {
        Tolm::logError(Tolm::engineLog, "Shader name refused (outside the materials folder): %s\n", name.c_str());
        return nullptr;
    }
    std::string text;
    std::string fileName;
    // The file is opened with the caller's spelling; only the cache key is lower-cased.
    if (!readEngineTextFile(root_ + "Materials/" + name, text, fileName)) return nullptr;
    auto decl = std::make_unique<ShaderDecl>();
    if (!decl->parse(text, fileName)) return nullptr;
    decl->fileName = key;
    // Taken before the move. The map owns the declaration through a pointer, so this address stays
    // valid as entries are added.
    ShaderDecl* result = decl.get();
    decls_.emplace(key, std::move(decl));
    return result;
}

void ShaderDeclMap::preloadAll() {
    std::vector<std::string> entries;
    listEngineFolder(root() + "Materials/", entries);
    for (const std::string& entry : entries) {
        if (!entry.empty() && entry[0] != '.') (void)get(entry);
    }
}

}  // namespace Tolm_render
