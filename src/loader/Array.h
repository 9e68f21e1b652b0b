#pragma once
// The array view carried by every loader record: either a window onto someone else's
// elements or a block it owns. Arrays move but do not copy; receivers copy what they keep.
#include <cstddef>
#include <utility>

namespace Loader {

template <typename T>
class Array {
public:
    Array() = default;
    // With count <= 0 or a non-null pointer: views elements .. elements + count (an empty
    // array when count <= 0). With a null pointer and count > 0: owns count new elements,
    // value-initialised (default-constructed for class types).
    Array(T* elements, int count) {
        if (count <= 0)
            return;
        if (elements) {
            begin_ = elements;
        } else {
            begin_ = new T[static_cast<std::size_t>(count)]();
            owned_ = true;
        }
        end_ = begin_ + count;
    }
    ~Array() { reset(); }

    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    Array(Array&& other) noexcept
        : owned_(std::exchange(other.owned_, false)),
          begin_(std::exchange(other.begin_, nullptr)),
          end_(std::exchange(other.end_, nullptr)) {}
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            reset();
            owned_ = std::exchange(other.owned_, false);
            begin_ = std::exchange(other.begin_, nullptr);
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }

    // Frees owned storage; the array is empty afterwards either way.
    void reset() {
        if (owned_)
            delete[] begin_;
        owned_ = false;
        begin_ = end_ = nullptr;
    }

    bool owned() const { return owned_; }
    T* begin() const { return begin_; }
    T* end() const { return end_; }
    T* data() const { return begin_; }
    int size() const { return static_cast<int>(end_ - begin_); }
    bool empty() const { return begin_ == end_; }
    // No range check: index must lie in 0 .. size() - 1.
    T& operator[](int index) const { return begin_[index]; }

private:
    bool owned_ = false;
    T* begin_ = nullptr;
    T* end_ = nullptr;
};

}  // namespace Loader
