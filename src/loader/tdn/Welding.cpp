#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "loader/tdn/Conversion3DN.h"

namespace Loader {

namespace {

// Keys are compared as the byte-wise order of their little-endian memory images. Byte order
// within a word is lowest byte first, which is the order of the byte-swapped words compared
// as unsigned integers. Arrays that are empty are 0 for every vertex and are left out: they
// never decide an order or an equality. Keys are read straight from the vertex arrays rather
// than copied out, which keeps the memory of a million-triangle weld small.
class VertexKeys {
public:
    explicit VertexKeys(const Scene3DN::VertexBuffer& vb) : count_(vb.vertexCount()) {
        add(vb.positions);
        add(vb.normals);
        add(vb.colors);
        for (int c = 0; c < 4; ++c)
            add(vb.channel(c));
        add(vb.illumination);
        add(vb.alpha);
        for (int c = 0; c < 4; ++c)
            add(vb.weight(c));
        for (int c = 0; c < 4; ++c)
            add(vb.bone(c));
    }

    // Word w of vertex v's key, byte-swapped so that integer order is byte order.
    uint32_t word(int v, size_t w) const {
        const Word& s = words_[w];
        uint32_t value;
        std::memcpy(&value, s.base + static_cast<size_t>(v) * s.stride, 4);
        return __builtin_bswap32(value);
    }
    size_t width() const { return words_.size(); }

    // Equality and hashing go by whole array elements, a vector or a scalar at a time, which
    // keeps them to a few instructions per element.
    bool equal(int a, int b) const {
        for (const Element& e : elements_) {
            const uint8_t* p = e.base + static_cast<size_t>(a) * e.size;
            const uint8_t* q = e.base + static_cast<size_t>(b) * e.size;
            if (e.size == 12) {
                if ((load<uint64_t>(p) ^ load<uint64_t>(q)) | (load<uint32_t>(p + 8) ^ load<uint32_t>(q + 8)))
                    return false;
            } else if (load<uint32_t>(p) != load<uint32_t>(q)) {
                return false;
            }
        }
        return true;
    }
    // Order from word `from` on.
    bool less(int a, int b, size_t from = 0) const {
        for (size_t w = from; w < words_.size(); ++w) {
            const uint32_t x = word(a, w);
            const uint32_t y = word(b, w);
            if (x != y)
                return x < y;
        }
        return false;
    }
    // A multilinear hash: the elements' products are independent of each other, so a wide key
    // costs a few cycles rather than a chain of dependent multiplications.
    uint64_t hash(int v) const {
        uint64_t h = 0;
        for (const Element& e : elements_) {
            const uint8_t* p = e.base + static_cast<size_t>(v) * e.size;
            if (e.size == 12)
                h += load<uint64_t>(p) * e.multiplier[0] + (load<uint32_t>(p + 8) + uint64_t{1}) * e.multiplier[1];
            else
                h += (load<uint32_t>(p) + uint64_t{1}) * e.multiplier[0];
        }
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return h;
    }

private:
    struct Element {
        const uint8_t* base;
        size_t size;  // 4 or 12 bytes
        uint64_t multiplier[2];
    };
    struct Word {
        const uint8_t* base;
        size_t stride;
    };

    template <typename T>
    static T load(const uint8_t* p) {
        T value;
        std::memcpy(&value, p, sizeof(T));
        return value;
    }
    // Odd multipliers from the SplitMix64 sequence.
    static uint64_t multiplier(uint64_t n) {
        uint64_t m = 0x9E3779B97F4A7C15ull * (n + 1);
        m = (m ^ (m >> 30)) * 0xBF58476D1CE4E5B9ull;
        m = (m ^ (m >> 27)) * 0x94D049BB133111EBull;
        return (m ^ (m >> 31)) | 1;
    }
    template <typename T>
    void add(const std::vector<T>& array) {
        static_assert(sizeof(T) == 4 || sizeof(T) == 12);
        if (array.size() != static_cast<size_t>(count_) || array.empty())
            return;
        const auto* base = reinterpret_cast<const uint8_t*>(array.data());
        const uint64_t n = 2 * elements_.size();
        elements_.push_back({base, sizeof(T), {multiplier(n), multiplier(n + 1)}});
        for (size_t i = 0; i < sizeof(T) / 4; ++i)
            words_.push_back({base + 4 * i, sizeof(T)});
    }

    int count_;
    std::vector<Element> elements_;
    std::vector<Word> words_;
};

// Copies one element of a vertex array, a vector or a scalar, as fixed-size copies the
// compiler turns into plain moves.
inline void copyElement(uint8_t* to, const uint8_t* from, size_t size) {
    if (size == 12)
        std::memcpy(to, from, 12);
    else
        std::memcpy(to, from, 4);
}

// A distinct vertex and the first two words of its key, which decide most of its order.
struct Entry {
    uint32_t high;
    uint32_t low;
    int32_t number;
    uint64_t prefix() const { return uint64_t{high} << 32 | low; }
};

// Every non-empty per-vertex array of a buffer as raw storage, for moving vertices within
// the arrays while they are read.
class VertexArrays {
public:
    explicit VertexArrays(Scene3DN::VertexBuffer& vb) : vb_(vb) {
        forEach(vb, [this](auto& a) {
            static_assert(sizeof(a[0]) == 4 || sizeof(a[0]) == 12);
            if (!a.empty())
                arrays_.push_back({reinterpret_cast<uint8_t*>(a.data()), sizeof(a[0])});
        });
    }
    // Copies vertex from onto vertex to.
    void move(int to, int from) const {
        for (const Raw& a : arrays_)
            copyElement(a.base + static_cast<size_t>(to) * a.size, a.base + static_cast<size_t>(from) * a.size, a.size);
    }
    // Moves vertex n to index order[n].low, for n below order's size, one array at a time.
    // Reading in order and writing scattered lets the processor carry on past the writes'
    // cache misses, where scattered reads would wait for each. The moves go to the unused
    // rest of each array when it is long enough (memory already in use, whose first touch
    // was paid for), else to a buffer of their own, and are copied back in one sweep.
    void scatter(const std::vector<Entry>& order, size_t length) const {
        const size_t count = order.size();
        std::vector<uint8_t> buffer;
        for (const Raw& a : arrays_) {
            uint8_t* spare = a.base + count * a.size;
            if (2 * count > length) {
                buffer.resize(count * a.size);
                spare = buffer.data();
            }
            for (size_t n = 0; n < count; ++n)
                copyElement(spare + size_t{order[n].low} * a.size, a.base + n * a.size, a.size);
            std::memcpy(a.base, spare, count * a.size);
        }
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

// Least-significant-digit radix sort on the prefix, 11 bits per pass. The digit counts of
// every pass come from one read of the entries, and a pass whose digit is the same for all
// entries is skipped: the high bits of floats from one model often agree.
void radixSortByPrefix(std::vector<Entry>& entries) {
    constexpr int kBits = 11;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    constexpr size_t kBuckets = size_t{1} << kBits;
    if (entries.size() < 2)
        return;
    std::vector<size_t> counts(kPasses * kBuckets);
    for (const Entry& e : entries)
        for (int pass = 0; pass < kPasses; ++pass)
            ++counts[static_cast<size_t>(pass) * kBuckets + ((e.prefix() >> (pass * kBits)) & (kBuckets - 1))];
    std::vector<Entry> scratch;
    for (int pass = 0; pass < kPasses; ++pass) {
        size_t* start = &counts[static_cast<size_t>(pass) * kBuckets];
        const int shift = pass * kBits;
        if (start[(entries.front().prefix() >> shift) & (kBuckets - 1)] == entries.size())
            continue;
        size_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b)
            sum += std::exchange(start[b], sum);
        scratch.resize(entries.size());
        for (const Entry& e : entries)
            scratch[start[(e.prefix() >> shift) & (kBuckets - 1)]++] = e;
        entries.swap(scratch);
    }
}

// Old vertex -> new index.
//
// Duplicates are found with a hash table in one pass; only the distinct vertices are sorted,
// so the cost stays close to linear in the vertex count. The steps are ordered for memory
// locality, which decides the speed on large soups: the distinct vertices are packed in the
// order they were met during the one forward sweep that finds them, and sorting, ranking and
// the final reordering then work on those packed arrays, a fraction of the soup's size.
std::unique_ptr<int[]> weldBuffer(Scene3DN::VertexBuffer& vb) {
    const int count = vb.vertexCount();
    const VertexArrays arrays(vb);
    const VertexKeys keys(vb);
    // Per vertex: the number, in order of discovery, of the distinct vertex it equals.
    auto distinctOf = std::make_unique_for_overwrite<int[]>(static_cast<size_t>(count));
    size_t distinctCount = 0;
    {
        // Distinct vertex number n is moved to index n of the arrays as soon as it is met
        // (n never passes the vertex being read), so finding duplicates and packing the
        // survivors is one forward sweep, and later comparisons read the packed copies.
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
    }

    // Sort the packed vertices by the first two key words held in the entry (a radix sort,
    // linear in the count), then runs that share them by the whole key.
    std::vector<Entry> order(distinctCount);
    for (size_t n = 0; n < order.size(); ++n) {
        const int v = static_cast<int>(n);
        order[n] = {keys.width() > 0 ? keys.word(v, 0) : 0, keys.width() > 1 ? keys.word(v, 1) : 0, v};
    }
    radixSortByPrefix(order);
    for (size_t begin = 0; begin < order.size();) {
        size_t end = begin + 1;
        while (end < order.size() && order[end].prefix() == order[begin].prefix())
            ++end;
        if (end - begin > 1)
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(end),
                      [&](const Entry& a, const Entry& b) { return keys.less(a.number, b.number, 2); });
        begin = end;
    }
    // The key words are spent; entry n's low word now holds the rank of distinct vertex n.
    for (size_t i = 0; i < order.size(); ++i)
        order[static_cast<size_t>(order[i].number)].low = static_cast<uint32_t>(i);
    arrays.scatter(order, static_cast<size_t>(count));
    arrays.truncate(distinctCount);
    for (size_t v = 0; v < static_cast<size_t>(count); ++v)
        distinctOf[v] = static_cast<int>(order[static_cast<size_t>(distinctOf[v])].low);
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

        const std::unique_ptr<int[]> newIndex = weldBuffer(vb);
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
