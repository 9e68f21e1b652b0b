#pragma once
// The text that names one compiled program in the shader database, and its hash. The engine
// builds lookup keys and the database build step builds stored keys with these same functions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/shaders/ShaderDefine.h"

namespace Tolm_render {

// One entry of a program's binding-name list. The list is singly linked from the most
// recently added name; indices count up from 0 in the order of adding.
struct ShaderBindingName {
    const char* name = nullptr;
    int index = 0;
    const ShaderBindingName* next = nullptr;
};

// Key text: file 0x01 vertex-entry 0x02 pixel-entry 0x03, then name 0x04 value 0x05 for each
// define in order, then name 0x06 for each binding name from the head of the list to its tail.
std::string makeShaderKey(const std::string& file, const std::string& vertexEntry,
                          const std::string& pixelEntry, const ShaderDefineList& defines,
                          const ShaderBindingName* bindingNames);

// 64-bit djb2 over the bytes taken as signed characters: h = 5381, h = h * 33 + b (mod 2^64).
std::uint64_t hashShaderKey(std::size_t length, const char* bytes);

// The key with its control bytes shown as "|", for log lines.
std::string printableShaderKey(const std::string& key);

// Builds a binding-name list over a fixed array of names: entry i gets index i and the
// list head is the last name. The nodes live in the caller's storage (one per name).
const ShaderBindingName* linkBindingNames(const char* const* names, int count, ShaderBindingName* nodes);

}  // namespace Tolm_render
