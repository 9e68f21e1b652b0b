// The XDN reader over arbitrary bytes, plain or inside a "CooC" file: it must stay inside the
// data, and every record it hands on must be consistent: names and texts terminated within
// their fields, and every stream as long as its record says (the printer reads each one whole,
// so a short one shows up as an overrun).
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/files/CompressedFile.h"
#include "engine/files/MemFile.h"
#include "loader/report/CallbackPrinter.h"
#include "loader/xdn/LoaderXDN.h"

namespace {

void checkProperties(const Loader::PropertyList& list) {
    for (const Loader::Property& p : list) {
        if (strnlen(p.name, Loader::Property::kNameSize) == Loader::Property::kNameSize) __builtin_trap();
        if (p.type == Loader::PropertyType::Text && strnlen(p.text(), Loader::Property::kValueSize) == Loader::Property::kValueSize)
            __builtin_trap();
    }
}

class CheckingSink final : public Loader::ILoader::IOnLoad {
public:
    void onSceneInfo(const Loader::PropertyList* p) override { checkProperties(*p), printer.onSceneInfo(p); }
    Loader::Handle onTexture(const Loader::TextureInfo* i) override {
        checkProperties(i->properties);
        if (i->size <= 0 || i->data == nullptr) __builtin_trap();
        return printer.onTexture(i);
    }
    Loader::Handle onMaterial(const Loader::MaterialInfo* i) override {
        checkProperties(i->properties);
        checkProperties(i->textures);
        return printer.onMaterial(i);
    }
    Loader::Handle onMesh(const Loader::MeshInfo* i) override { return checkProperties(i->properties), printer.onMesh(i); }
    void onAnimation(const Loader::AnimationInfo* i) override {
        checkProperties(i->properties);
        // Tracks that reach the sink have one strictly increasing frame per key, or no frames.
        const auto check = [](int keys, const Loader::Array<std::uint16_t>& frames) {
            if (frames.empty()) return;
            if (frames.size() != keys) __builtin_trap();
            for (int k = 1; k < frames.size(); ++k)
                if (frames[k - 1] >= frames[k]) __builtin_trap();
        };
        check(i->translationKeys.size(), i->translationFrames);
        check(i->scaleKeys.size(), i->scaleFrames);
        check(i->rotationKeys.size(), i->rotationFrames);
        printer.onAnimation(i);
    }
    void onGroup(const Loader::GroupInfo* i) override { checkProperties(i->properties), printer.onGroup(i); }
    Loader::Handle onLight(const Loader::LightInfo* i) override { return checkProperties(i->properties), printer.onLight(i); }
    Loader::Handle onObject(const Loader::ObjectInfo* i) override { return checkProperties(i->properties), printer.onObject(i); }
    Loader::Handle onBone(const Loader::BoneInfo* i) override { return checkProperties(i->properties), printer.onBone(i); }
    Loader::Handle onNode(const Loader::NodeInfo* i) override { return checkProperties(i->properties), printer.onNode(i); }
    Loader::Handle onEffect(const Loader::PropertyList* p) override { return checkProperties(*p), printer.onEffect(p); }
    Loader::Handle onLayer(const Loader::LayerInfo* i) override { return checkProperties(i->properties), printer.onLayer(i); }
    void onLog(const char* message) override { printer.onLog(message); }

    Loader::CallbackPrinter printer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckingSink sink;
    if (size >= 4 && std::memcmp(data, "CooC", 4) == 0) {
        Tolm::MemFile file(const_cast<uint8_t*>(data), static_cast<int32_t>(size), Tolm::kFileRead, "fuzz");
        std::unique_ptr<Tolm::CompressedFile> content(Tolm::CompressedFile::create(&file, 5));
        if (!content) return 0;
        Loader::LoaderXDN loader(content.get());
        (void)loader.load(&sink);
        return 0;
    }
    (void)Loader::LoaderXDN::loadBytes(data, size, &sink);
    return 0;
}
