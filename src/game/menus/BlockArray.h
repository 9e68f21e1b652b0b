#pragma once
// The digit store shared by the big integers: a capacity, a count of blocks in use and the
// blocks themselves, least significant first. A copy holds exactly the used blocks; an
// assignment reuses the old allocation when it is large enough.
#include <algorithm>
#include <memory>

template <typename Block>
class BlockArray {
public:
    using Index = int;

    BlockArray() = default;
    explicit BlockArray(Index capacity) { allocate(capacity); }
    BlockArray(const BlockArray& other) { copyFrom(other); }
    BlockArray& operator=(const BlockArray& other) {
        if (this != &other) copyFrom(other);
        return *this;
    }
    BlockArray(BlockArray&& other) noexcept
        : capacity_(other.capacity_), length_(other.length_), blocks_(std::move(other.blocks_)) {
        other.capacity_ = other.length_ = 0;
    }
    BlockArray& operator=(BlockArray&& other) noexcept {
        capacity_ = other.capacity_;
        length_ = other.length_;
        blocks_ = std::move(other.blocks_);
        other.capacity_ = other.length_ = 0;
        return *this;
    }

    Index capacity() const { return capacity_; }
    Index length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    Block operator[](Index i) const { return blocks_[i]; }
    Block& operator[](Index i) { return blocks_[i]; }
    const Block* data() const { return blocks_.get(); }

    // Room for at least `capacity` blocks; the old contents are dropped when it has to grow.
    void allocate(Index capacity) {
        if (capacity > capacity_) {
            blocks_.reset(new Block[capacity]);
            capacity_ = capacity;
        }
    }
    // Room for at least `capacity` blocks, the used ones kept.
    void allocateAndCopy(Index capacity) {
        if (capacity > capacity_) {
            std::unique_ptr<Block[]> grown(new Block[capacity]);
            std::copy(blocks_.get(), blocks_.get() + length_, grown.get());
            blocks_ = std::move(grown);
            capacity_ = capacity;
        }
    }
    // Only within the capacity.
    void setLength(Index length) { length_ = length; }
    // Drops most significant zero blocks, so zero has no block.
    void dropLeadingZeros() {
        while (length_ > 0 && blocks_[length_ - 1] == 0) --length_;
    }
    bool operator==(const BlockArray& other) const {
        return length_ == other.length_ && std::equal(blocks_.get(), blocks_.get() + length_, other.blocks_.get());
    }

private:
    void copyFrom(const BlockArray& other) {
        allocate(other.length_);
        length_ = other.length_;
        std::copy(other.blocks_.get(), other.blocks_.get() + length_, blocks_.get());
    }

    Index capacity_ = 0;
    Index length_ = 0;
    std::unique_ptr<Block[]> blocks_;
};
