#pragma once
// The loader for XDN model files (plain, or the content of a "CooC" compressed file).
// Reads the whole file once, front to back, and reports every record to the receiver.
#include <cstddef>
#include <cstdint>

#include "loader/ILoader.h"

namespace Tolm {
class IFile;
}

namespace Loader {

class LoaderXDN final : public ILoader {
public:
    // file is positioned at the start of the XDN data (its magic) and is not owned.
    explicit LoaderXDN(Tolm::IFile* file) : file_(file) {}

    // True when the records run up to the end tag. False on an unknown tag and on malformed
    // data: a record cut short by the end of the file, a negative length, an element number
    // below 1, or a reference to an element number beyond any stored so far. Names longer than
    // 31 bytes and texts longer than 299 are read in full and cut. A key track whose frame
    // list does not give one strictly increasing frame per key is dropped and reported
    // through onLog. Elements reported before a failure stay with the receiver.
    [[nodiscard]] bool load(IOnLoad* receiver) override;

    // The same over a model already in memory (starting with the magic).
    [[nodiscard]] static bool loadBytes(const std::uint8_t* data, std::size_t size, IOnLoad* receiver);

private:
    Tolm::IFile* file_;
};

}  // namespace Loader
