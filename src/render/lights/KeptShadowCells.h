#pragma once
// Keys (ShadowViewKey.h) of what the cells of a shadow surface hold, so that a cell is drawn
// only when what it should hold differs from what it holds.
//
// Device thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tolm_render {

// The cells of a shadow surface and the key of what each holds. A cell nobody kept, or one
// forgotten, holds nothing known and is drawn on its next use.
class KeptShadowCells {
public:
    explicit KeptShadowCells(int count) : cells_(static_cast<std::size_t>(count)) {}

    [[nodiscard]] bool holds(int cell, const std::vector<uint32_t>& key) const;
    // The cell now holds what key names; key is left with the cell's former key.
    void keep(int cell, std::vector<uint32_t>& key);
    void forget(int cell);
    void forgetAll();

private:
    struct Cell {
        bool known = false;
        std::vector<uint32_t> key;
    };
    std::vector<Cell> cells_;
};

}  // namespace Tolm_render
