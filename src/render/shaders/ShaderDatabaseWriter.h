#pragma once
// Builds a shader database file in the layout the engine loads (ShaderDatabaseFormat.h).
// Identical blobs are stored once and shared by the entries that use them. The table has
// about twice as many entries as programs, so it always keeps empty entries for probing.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/shaders/ShaderParam.h"

namespace Tolm_render {

class ShaderDatabaseWriter {
public:
    // Adds one program under its key text; false when the key is already present.
    [[nodiscard]] bool add(const std::string& key, const std::string& vertexText, const std::string& pixelText,
                           const std::vector<ShaderParam>& params);

    [[nodiscard]] std::size_t programCount() const { return programs_.size(); }

    // The whole file.
    [[nodiscard]] std::vector<std::uint8_t> build() const;
    // The whole file, replacing path only once complete (see replaceFileContent); false, with
    // errno telling why, when it cannot be written.
    [[nodiscard]] bool writeFile(const std::string& path) const;

private:
    struct Program {
        std::string key;
        int vertexBlob;
        int pixelBlob;
        int paramBlob;
    };
    static int intern(std::map<std::string, int>& index, std::vector<std::string>& blobs, std::string blob);

    std::vector<Program> programs_;
    std::map<std::string, int> keys_;
    std::map<std::string, int> vertexIndex_, pixelIndex_, paramIndex_;
    std::vector<std::string> vertexBlobs_, pixelBlobs_, paramBlobs_;
};

}  // namespace Tolm_render
