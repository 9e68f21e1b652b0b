#include <algorithm>
#include <cstring>
#include <utility>

#include "loader/tdn/Conversion3DN.h"

namespace Loader {

namespace {

// Keys are compared as the byte-wise order of their little-endian memory images. Byte order
// within a word is lowest byte first, which is the order of the byte-swapped words compared
// as unsigned integers. Words that come from empty arrays are 0 for every vertex and are
// left out: they never decide an order or an equality. Keys are read straight from the
// vertex arrays rather than copied out, which keeps the memory of a million-triangle weld
// small.
class VertexKeys {
public:
    explicit VertexKeys(const Scene3DN::VertexBuffer& vb) : count_(vb.vertexCount()) {
        addVec3s(vb.positions);
        addVec3s(vb.normals);
        addVec3s(vb.colors);
        for (int c = 0; c < 4; ++c)
            addVec3s(vb.channel(c));
        addFloats(vb.illumination);
        addFloats(vb.alpha);
        for (int c = 0; c < 4; ++c)
            addFloats(vb.weight(c));
        for (int c = 0; c < 4; ++c)
            addWords(reinterpret_cast<const uint8_t*>(vb.bone(c).data()), vb.bone(c).size(), 1);
    }

    // Word w of vertex v's key, byte-swapped.
    uint32_t word(int v, size_t w) const {
        const Source& s = sources_[w];
        uint32_t value;
        std::memcpy(&value, s.base + static_cast<size_t>(v) * s.stride, 4);
        return __builtin_bswap32(value);
    }
    size_t width() const { return sources_.size(); }

    bool equal(int a, int b) const {
        for (size_t w = 0; w < sources_.size(); ++w)
            if (word(a, w) != word(b, w))
                return false;
        return true;
    }
    // Order from word `from` on.
    bool less(int a, int b, size_t from = 0) const {
        for (size_t w = from; w < sources_.size(); ++w) {
            const uint32_t x = word(a, w);
            const uint32_t y = word(b, w);
            if (x != y)
                return x < y;
        }
        return false;
    }
    uint64_t hash(int v) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (size_t w = 0; w < sources_.size(); ++w) {
            h ^= word(v, w);
            h *= 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        return h;
    }

private:
    struct Source {
        const uint8_t* base;
        size_t stride;
    };

    void addWords(const uint8_t* data, size_t size, int wordsPerVertex) {
        if (size != static_cast<size_t>(count_) || size == 0)
            return;
        for (int i = 0; i < wordsPerVertex; ++i)
            sources_.push_back({data + 4 * i, 4u * static_cast<size_t>(wordsPerVertex)});
    }
    void addVec3s(const std::vector<Tolm::Vec3>& a) { addWords(reinterpret_cast<const uint8_t*>(a.data()), a.size(), 3); }
    void addFloats(const std::vector<float>& a) { addWords(reinterpret_cast<const uint8_t*>(a.data()), a.size(), 1); }

    int count_;
    std::vector<Source> sources_;
};

// Every non-empty per-vertex array of a buffer as raw storage, for moving vertices down the
// arrays in place while they are read.
class VertexArrays {
public:
    explicit VertexArrays(Scene3DN::VertexBuffer& vb) : vb_(vb) {
        forEach(vb, [this](auto& a) {
            if (!a.empty())
                arrays_.push_back({reinterpret_cast<uint8_t*>(a.data()), sizeof(a[0])});
        });
    }
    // Copies vertex from onto vertex to (to < from).
    void move(int to, int from) const {
        for (const Raw& a : arrays_)
            std::memcpy(a.base + static_cast<size_t>(to) * a.size, a.base + static_cast<size_t>(from) * a.size, a.size);
    }
    // Keeps the first count vertices.
    void truncate(size_t count) const {
        forEach(vb_, [count](auto& a) {
            if (!a.empty())
                a.resize(count);
        });
    }

private:
    struct Raw {
        uint8_t* base;
        size_t size;
    };
    template <typename F>
    static void forEach(Scene3DN::VertexBuffer& vb, F&& f) {
        f(vb.positions);
        f(vb.normals);
        f(vb.colors);
        for (auto& a : vb.uvw)
            f(a);
        f(vb.illumination);
        f(vb.alpha);
        for (auto& a : vb.weights)
            f(a);
        for (auto& a : vb.bones)
            f(a);
    }

    Scene3DN::VertexBuffer& vb_;
    std::vector<Raw> arrays_;
};

struct Entry {
    uint64_t prefix;
    int32_t number;
};

// Least-significant-digit radix sort on the prefix, 11 bits per pass.
void radixSortByPrefix(std::vector<Entry>& entries) {
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t{1} << kBits;
    std::vector<Entry> scratch(entries.size());
    std::vector<size_t> start(kBuckets);
    for (int shift = 0; shift < 64; shift += kBits) {
        std::fill(start.begin(), start.end(), 0);
        for (const Entry& e : entries)
            ++start[(e.prefix >> shift) & (kBuckets - 1)];
        size_t sum = 0;
        for (size_t& s : start)
            sum += std::exchange(s, sum);
        for (const Entry& e : entries)
            scratch[start[(e.prefix >> shift) & (kBuckets - 1)]++] = e;
        entries.swap(scratch);
    }
}

// Reorders every non-empty per-vertex array in place so that entry i becomes the old entry
// order[i], following the permutation's cycles. Reordering in place avoids fresh output
// arrays, whose first touch costs more than the moves on large meshes.
template <typename T>
void permute(std::vector<T>& array, const std::vector<int>& order, std::vector<bool>& done) {
    if (array.empty())
        return;
    done.assign(order.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        if (done[start])
            continue;
        T held = array[start];
        size_t at = start;
        while (true) {
            done[at] = true;
            const size_t from = static_cast<size_t>(order[at]);
            if (from == start) {
                array[at] = held;
                break;
            }
            array[at] = array[from];
            at = from;
        }
    }
}

void permuteAll(Scene3DN::VertexBuffer& vb, const std::vector<int>& order) {
    std::vector<bool> done;
    permute(vb.positions, order, done);
    permute(vb.normals, order, done);
    permute(vb.colors, order, done);
    for (auto& a : vb.uvw)
        permute(a, order, done);
    permute(vb.illumination, order, done);
    permute(vb.alpha, order, done);
    for (auto& a : vb.weights)
        permute(a, order, done);
    for (auto& a : vb.bones)
        permute(a, order, done);
}

// Old vertex -> new index.
//
// Duplicates are found with a hash table in one pass; only the distinct vertices are sorted,
// so the cost stays close to linear in the vertex count. The steps are ordered for memory
// locality, which decides the speed on large soups: the distinct vertices are packed in the
// order they were met during the one forward sweep that finds them, and sorting, ranking and
// the final reordering then work on those packed arrays, a fraction of the soup's size.
std::vector<int> weldBuffer(Scene3DN::VertexBuffer& vb) {
    const int count = vb.vertexCount();
    // Per vertex: the number, in order of discovery, of the distinct vertex it equals.
    std::vector<int> distinctOf(static_cast<size_t>(count));
    size_t distinctCount = 0;
    {
        // Distinct vertex number n is moved to index n of the arrays as soon as it is met
        // (n never passes the vertex being read), so finding duplicates and packing the
        // survivors is one forward sweep, and later comparisons read the packed copies.
        const VertexKeys keys(vb);
        const VertexArrays arrays(vb);
        // Open addressing, kept at most three quarters full of distinct vertices and grown as
        // they come, so a soup where most corners are shared gets a table sized to what it
        // keeps. Each slot keeps part of its vertex's hash, which rejects nearly every
        // mismatch without reading a key.
        struct Slot {
            uint32_t tag;
            int32_t number;  // discovery number; -1 = empty
        };
        size_t tableSize = 64;
        while (tableSize < static_cast<size_t>(count) / 4)
            tableSize *= 2;
        std::vector<Slot> table(tableSize, Slot{0, -1});
        // A small direct-mapped cache of recently met vertices in front of the table: exporters
        // write shared corners of neighbouring triangles close together, and those are found
        // here without touching the large table, whose accesses miss the processor caches on
        // big meshes.
        constexpr size_t kRecentSize = 16384;
        std::vector<Slot> recent(kRecentSize, Slot{0, -1});
        // Hashes are computed a few vertices ahead, and the table slot of a vertex that the
        // recent cache will likely not hold is fetched early, so the table's cache misses
        // overlap the work on the vertices in between.
        constexpr int kAhead = 16;
        uint64_t ahead[kAhead];
        const auto lookAhead = [&](int v) {
            const uint64_t h = keys.hash(v);
            ahead[v % kAhead] = h;
            const Slot& cached = recent[(h >> 40) & (kRecentSize - 1)];
            if (cached.tag != static_cast<uint32_t>(h >> 32))
                __builtin_prefetch(&table[h & (table.size() - 1)]);
        };
        for (int v = 0; v < kAhead && v < count; ++v)
            lookAhead(v);
        for (int v = 0; v < count; ++v) {
            const uint64_t h = ahead[v % kAhead];
            if (v + kAhead < count)
                lookAhead(v + kAhead);
            const uint32_t tag = static_cast<uint32_t>(h >> 32);
            Slot& cached = recent[(h >> 40) & (kRecentSize - 1)];
            if (cached.number >= 0 && cached.tag == tag && keys.equal(cached.number, v)) {
                distinctOf[static_cast<size_t>(v)] = cached.number;
                continue;
            }
            size_t slot = h & (tableSize - 1);
            while (table[slot].number >= 0 && (table[slot].tag != tag || !keys.equal(table[slot].number, v)))
                slot = (slot + 1) & (tableSize - 1);
            if (table[slot].number >= 0) {
                distinctOf[static_cast<size_t>(v)] = table[slot].number;
                cached = table[slot];
                continue;
            }
            const int number = static_cast<int>(distinctCount++);
            if (number != v)
                arrays.move(number, v);
            table[slot] = {tag, number};
            cached = table[slot];
            distinctOf[static_cast<size_t>(v)] = number;
            if (4 * distinctCount > 3 * tableSize) {
                tableSize *= 2;
                table.assign(tableSize, Slot{0, -1});
                for (size_t n = 0; n < distinctCount; ++n) {
                    const uint64_t dh = keys.hash(static_cast<int>(n));
                    size_t s = dh & (tableSize - 1);
                    while (table[s].number >= 0)
                        s = (s + 1) & (tableSize - 1);
                    table[s] = {static_cast<uint32_t>(dh >> 32), static_cast<int32_t>(n)};
                }
            }
        }
        arrays.truncate(distinctCount);
    }

    // Sort the packed vertices by the first two key words held in the entry (a radix sort,
    // linear in the count), then runs that share them by the whole key.
    const VertexKeys keys(vb);
    std::vector<Entry> order(distinctCount);
    for (size_t n = 0; n < order.size(); ++n) {
        const int v = static_cast<int>(n);
        const uint64_t high = keys.width() > 0 ? keys.word(v, 0) : 0;
        const uint64_t low = keys.width() > 1 ? keys.word(v, 1) : 0;
        order[n] = {high << 32 | low, v};
    }
    radixSortByPrefix(order);
    for (size_t begin = 0; begin < order.size();) {
        size_t end = begin + 1;
        while (end < order.size() && order[end].prefix == order[begin].prefix)
            ++end;
        if (end - begin > 1)
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(end),
                      [&](const Entry& a, const Entry& b) { return keys.less(a.number, b.number, 2); });
        begin = end;
    }
    std::vector<int> rank(order.size());
    std::vector<int> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        rank[static_cast<size_t>(order[i].number)] = static_cast<int>(i);
        sorted[i] = order[i].number;
    }
    order = {};
    permuteAll(vb, sorted);

    for (int& n : distinctOf)
        n = rank[static_cast<size_t>(n)];
    return distinctOf;
}

}  // namespace

void weldVertices(Scene3DN& model) {
    for (size_t i = 1; i < model.triangleBuffers.size(); ++i) {
        const Scene3DN::TriangleBuffer& tb = model.triangleBuffers[i];
        if (tb.vertexBuffer < 0)
            continue;
        Scene3DN::VertexBuffer& vb = model.vertexBuffers[static_cast<size_t>(tb.vertexBuffer)];
        size_t corners = 0;
        for (const std::vector<Triangle>& list : tb.lists)
            corners += 3 * list.size();
        if (corners == 0 || corners != vb.positions.size())
            continue;

        const std::vector<int> newIndex = weldBuffer(vb);
        // Every triangle buffer drawing from this vertex buffer is renumbered, not only the
        // one that qualified, so none is left pointing at vertices that moved.
        for (Scene3DN::TriangleBuffer& user : model.triangleBuffers) {
            if (user.vertexBuffer != tb.vertexBuffer)
                continue;
            for (std::vector<Triangle>& list : user.lists)
                for (Triangle& t : list)
                    for (int32_t& index : t)
                        index = newIndex[static_cast<size_t>(index)];
        }
    }
}

}  // namespace Loader
