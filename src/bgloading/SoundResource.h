#pragma once
// A sound decoded whole on the loader's thread; the main thread sees it once isReady does.
// A failed load leaves the sound empty, so playing it starts nothing.
#include "audio/Sound_Buffer.h"
#include "engine/bgloader/ZQ_BGLoader_base.h"

class SoundResource : public ZQ_BGLoader_base::Resource {
public:
    [[nodiscard]] bool load(Tolm::IFile* file) override;
    const void* payload() const override { return &sound; }

    Tolm::Sound_Buffer sound;
};

class SoundFactory : public ZQ_BGLoader_base::ResourceFactory {
public:
    ZQ_BGLoader_base::Resource* create() const override { return new SoundResource; }
};
