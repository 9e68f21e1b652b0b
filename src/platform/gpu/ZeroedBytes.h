#pragma once
// A block of bytes that starts zeroed, taken from calloc: a large block comes as fresh pages
// that the system zeroes when they are first touched, so bytes never written cost neither a
// fill nor memory. A size of 0 holds no bytes (data() null); a block the system refuses
// throws std::bad_alloc, as a vector's would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace Tolm::Gpu {

class ZeroedBytes {
public:
    ZeroedBytes() = default;
    explicit ZeroedBytes(std::size_t size) : size_(size) {
        if (size == 0) return;
        bytes_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
        if (!bytes_) throw std::bad_alloc();
    }

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
    std::size_t size_ = 0;
};

}  // namespace Tolm::Gpu
