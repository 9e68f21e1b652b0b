/*
 * Builds the key text of a program, hashes it and links the binding-name list that goes into it.
 * Any change in the order or separators changes both key and hash, so stored databases would no
 * longer match.
 */
#include "render/shaders/ShaderKey.h"

namespace Tolm_render {

std::string makeShaderKey(const std::string& file, const std::string& vertexEntry,
                          const std::string& pixelEntry, const ShaderDefineList& defines,
                          const ShaderBindingName* bindingNames) {
    std::string key;
    key.reserve(1000);
    key += file;
    key += '\x01';
    key += vertexEntry;
    key += '\x02';
    key += pixelEntry;
    key += '\x03';
    for (const ShaderDefine& define : defines) {
        key += define.name;
        key += '\x04';
        key += define.value;
        key += '\x05';
    }
    for (const ShaderBindingName* binding = bindingNames; binding != nullptr; binding = binding->next) {
        // A null name still writes its separator and so keeps its place in the key.
        if (binding->name != nullptr) key += binding->name;
        key += '\x06';
    }
    return key;
}

std::uint64_t hashShaderKey(std::size_t length, const char* bytes) {
    std::uint64_t hash = 5381;
    for (std::size_t i = 0; i < length; ++i) {
        // Going through signed char gives the same hash whether plain char is signed or not: byte
        // 0xFF counts as -1. The one-letter key "a" hashes to 5381 * 33 + 97 = 177670.
        const auto byte = static_cast<std::int64_t>(static_cast<signed char>(bytes[i]));
        hash = hash * 33u + static_cast<std::uint64_t>(byte);
    }
    return hash;
}

std::string printableShaderKey(const std::string& key) {
    std::string text = key;
    for (char& c : text) {
        if (c >= '\x01' && c <= '\x06') c = '|';
    }
    return text;
}

const ShaderBindingName* linkBindingNames(const char* const* names, int count, ShaderBindingName* nodes) {
    const ShaderBindingName* head = nullptr;
    for (int i = 0; i < count; ++i) {
        nodes[i].name = names[i];
        nodes[i].index = i;
        // Each node points at the one before it, so names A, B give the list B, A; a count of 0
        // returns null.
        nodes[i].next = head;
        head = &nodes[i];
    }
    return head;
}

}  // namespace Tolm_render
