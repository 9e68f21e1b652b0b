#include <algorithm>
#include <cstring>

#include "loader/tdn/Conversion3DN.h"

namespace Loader {

namespace {

// Keys are compared as the byte-wise order of their little-endian memory images. Byte order
// within a word is lowest byte first, which is the order of the byte-swapped words compared
// as unsigned integers, so each word is stored swapped and compared as a number. Words that
// come from empty arrays are 0 for every vertex and are left out: they never decide an
// order or an equality.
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
            addWords(reinterpret_cast<const uint32_t*>(vb.bone(c).data()), vb.bone(c).size(), 1);

        width_ = sources_.size();
        words_.resize(width_ * static_cast<size_t>(count_));
        for (size_t w = 0; w < width_; ++w) {
            const Source& s = sources_[w];
            for (int v = 0; v < count_; ++v) {
                uint32_t word;
                std::memcpy(&word, s.base + static_cast<size_t>(v) * s.stride, 4);
                words_[static_cast<size_t>(v) * width_ + w] = __builtin_bswap32(word);
            }
        }
    }

    const uint32_t* key(int v) const { return words_.data() + static_cast<size_t>(v) * width_; }
    bool equal(int a, int b) const { return std::equal(key(a), key(a) + width_, key(b)); }
    bool less(int a, int b) const {
        return std::lexicographical_compare(key(a), key(a) + width_, key(b), key(b) + width_);
    }
    uint64_t hash(int v) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const uint32_t* k = key(v); k != key(v) + width_; ++k) {
            h ^= *k;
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

    void addWords(const uint32_t* data, size_t size, int wordsPerVertex) {
        if (size != static_cast<size_t>(count_) || size == 0)
            return;
        for (int i = 0; i < wordsPerVertex; ++i)
            sources_.push_back({reinterpret_cast<const uint8_t*>(data + i), 4u * static_cast<size_t>(wordsPerVertex)});
    }
    void addVec3s(const std::vector<Tolm::Vec3>& a) {
        addWords(reinterpret_cast<const uint32_t*>(a.data()), a.size(), 3);
    }
    void addFloats(const std::vector<float>& a) { addWords(reinterpret_cast<const uint32_t*>(a.data()), a.size(), 1); }

    int count_;
    size_t width_ = 0;
    std::vector<Source> sources_;
    std::vector<uint32_t> words_;
};

template <typename T>
void gather(std::vector<T>& array, const std::vector<int>& kept) {
    if (array.empty())
        return;
    std::vector<T> out;
    out.reserve(kept.size());
    for (int v : kept)
        out.push_back(array[static_cast<size_t>(v)]);
    array = std::move(out);
}

// Old vertex -> new index. Duplicates are found with a hash table in one pass; only the
// distinct vertices are sorted, so the cost stays close to linear in the vertex count.
std::vector<int> weldBuffer(Scene3DN::VertexBuffer& vb) {
    const int count = vb.vertexCount();
    const VertexKeys keys(vb);

    size_t tableSize = 16;
    while (tableSize < 2 * static_cast<size_t>(count))
        tableSize *= 2;
    std::vector<int> table(tableSize, -1);
    std::vector<int> representative(static_cast<size_t>(count));
    std::vector<int> distinct;
    for (int v = 0; v < count; ++v) {
        size_t slot = keys.hash(v) & (tableSize - 1);
        while (table[slot] >= 0 && !keys.equal(table[slot], v))
            slot = (slot + 1) & (tableSize - 1);
        if (table[slot] < 0) {
            table[slot] = v;
            distinct.push_back(v);
        }
        representative[static_cast<size_t>(v)] = table[slot];
    }
    table = {};

    std::sort(distinct.begin(), distinct.end(), [&](int a, int b) { return keys.less(a, b); });
    std::vector<int> newIndex(static_cast<size_t>(count));
    for (size_t i = 0; i < distinct.size(); ++i)
        newIndex[static_cast<size_t>(distinct[i])] = static_cast<int>(i);
    for (int v = 0; v < count; ++v)
        newIndex[static_cast<size_t>(v)] = newIndex[static_cast<size_t>(representative[static_cast<size_t>(v)])];

    gather(vb.positions, distinct);
    gather(vb.normals, distinct);
    gather(vb.colors, distinct);
    for (auto& a : vb.uvw)
        gather(a, distinct);
    gather(vb.illumination, distinct);
    gather(vb.alpha, distinct);
    for (auto& a : vb.weights)
        gather(a, distinct);
    for (auto& a : vb.bones)
        gather(a, distinct);
    return newIndex;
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
