/*
 * Compares and replaces the per-cell keys; a cell index out of range is never held, and keeping or
 * forgetting it does nothing.
 */
#include "render/lights/KeptShadowCells.h"

namespace Tolm_render {

bool KeptShadowCells::holds(int cell, const std::vector<uint32_t>& key) const {
    if (cell < 0 || static_cast<std::size_t>(cell) >= cells_.size()) return false;
    const Cell& kept = cells_[static_cast<std::size_t>(cell)];
    return kept.known && kept.key == key;
}

void KeptShadowCells::keep(int cell, std::vector<uint32_t>& key) {
    if (cell < 0 || static_cast<std::size_t>(cell) >= cells_.size()) return;
    Cell& kept = cells_[static_cast<std::size_t>(cell)];
    // Swapping instead of copying hands the caller the cell's old vector, whose storage its next
    // key can reuse.
    kept.key.swap(key);
    kept.known = true;
}

void KeptShadowCells::forget(int cell) {
    if (cell < 0 || static_cast<std::size_t>(cell) >= cells_.size()) return;
    cells_[static_cast<std::size_t>(cell)].known = false;
}

void KeptShadowCells::forgetAll() {
    for (Cell& cell : cells_) cell.known = false;
}

}  // namespace Tolm_render
