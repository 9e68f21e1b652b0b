#pragma once
// The record reader behind LoaderXDN: walks the tagged records of an XDN file held in memory
// and reports each one to the sink, turning the element numbers written in the file into the
// handles the sink returned for them.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "loader/ILoader.h"
#include "loader/xdn/ByteReader.h"

namespace Loader {

class XdnParser {
public:
    // data starts with the 4-byte magic (not tested here); it must outlive run().
    XdnParser(const std::uint8_t* data, std::size_t size, ILoader::IOnLoad* sink);

    // Reads records up to the end tag: true there. False on an unknown tag and on any record
    // that is malformed: it runs past the end of the data, has a negative length where one
    // is needed, an element number below 1, or a reference to a number beyond the highest
    // one stored so far. Elements reported before the failure stay with the sink.
    [[nodiscard]] bool run();

private:
    bool readRecord(std::int32_t tag);
    bool readSceneInfo();
    bool readTexture();
    bool readMaterial();
    bool readMesh();
    bool readAnimation();
    bool readGroup();
    bool readLight();
    bool readObject();
    bool readBone();
    bool readNode();
    bool readEffect();
    bool readLayer();

    bool readIndex(std::int32_t& index);
    void store(std::int32_t index, Handle handle);
    bool readReference(Handle& handle);
    bool readReferences(Array<Handle>& handles);
    bool readProperty(Property& property);
    bool readPropertyList(PropertyList& list);
    bool readNodeHead(NodeInfo& node);
    // int32 count, then count elements of sizeof(T) bytes; a count <= 0 is empty.
    template <typename T>
    bool readArray(Array<T>& array);
    // Drops a translation, scale or rotation track whose frame list does not give one strictly
    // increasing frame per key.
    template <typename T>
    void checkTrack(const char* channel, Array<T>& keys, Array<std::uint16_t>& frames);
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    ByteReader in_;
    ILoader::IOnLoad* sink_;
    // Element number -> handle; numbers up to highest_ that were never stored are null.
    std::unordered_map<std::int32_t, Handle> elements_;
    std::int32_t highest_ = 0;
};

}  // namespace Loader
