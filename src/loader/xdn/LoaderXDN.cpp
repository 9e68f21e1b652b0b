#include "loader/xdn/LoaderXDN.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/files/IFile.h"
#include "loader/xdn/XdnParser.h"

namespace Loader {

namespace {

// The rest of the file from its position, read to its real end: a compressed file's size
// comes from its header and may be wrong, so the reported size only sizes the first read.
class FileBytes {
public:
    bool readFrom(Tolm::IFile& file) {
        const std::int64_t expected = file.size() - file.tell();
        if (expected > 0 && !grow(static_cast<std::size_t>(expected < kMaxFirstRead ? expected : kMaxFirstRead) + 1))
            return false;
        for (;;) {
            if (size_ == capacity_ && !grow(capacity_ < kChunk ? kChunk : capacity_ * 2)) return false;
            const std::size_t room = capacity_ - size_;
            const auto ask = static_cast<std::int32_t>(room < kMaxRead ? room : kMaxRead);
            const std::int64_t got = file.read(data_.get() + size_, ask);
            if (got <= 0) return true;
            size_ += static_cast<std::size_t>(got);
        }
    }

    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    static constexpr std::size_t kMaxRead = 1 << 30;
    // The size a file reports is trusted this far; beyond it the buffer grows as data arrives.
    static constexpr std::int64_t kMaxFirstRead = 64 << 20;

    bool grow(std::size_t capacity) {
        std::unique_ptr<std::uint8_t[]> bigger(new (std::nothrow) std::uint8_t[capacity]);
        if (!bigger) return false;
        if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
        return true;
    }

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace

bool LoaderXDN::load(IOnLoad* receiver) {
    if (file_ == nullptr || receiver == nullptr) return false;
    FileBytes bytes;
    if (!bytes.readFrom(*file_)) return false;
    return loadBytes(bytes.data(), bytes.size(), receiver);
}

bool LoaderXDN::loadBytes(const std::uint8_t* data, std::size_t size, IOnLoad* receiver) {
    if (receiver == nullptr) return false;
    XdnParser parser(data, size, receiver);
    return parser.run();
}

}  // namespace Loader
