// "CooC" readers over arbitrary bytes must stay inside their buffers and report broken
// streams; and whatever the writer compresses must read back unchanged.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/files/CompressedFile.h"
#include "engine/files/MemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> input(data, data + size);
    {
        Tolm::MemFile inner(input.data(), static_cast<int32_t>(input.size()), Tolm::kFileRead, "fuzz.cooc");
        std::unique_ptr<Tolm::CompressedFile> reader(Tolm::CompressedFile::create(&inner, 5));
        if (reader) {
            std::vector<uint8_t> out(4096);
            int64_t total = 0;
            for (int64_t got; (got = reader->read(out.data(), static_cast<int32_t>(out.size()))) > 0;) total += got;
            if (total > reader->size()) __builtin_trap();
            if (!reader->failed() && total != reader->size()) __builtin_trap();
        }
    }
    // Round trip through a stream without the disk bit, so the size goes to the trailer.
    std::vector<uint8_t> packed(size + size / 100 + 64);
    Tolm::MemFile sink(packed.data(), static_cast<int32_t>(packed.size()), Tolm::kFileRead | Tolm::kFileWrite, "sink");
    {
        std::unique_ptr<Tolm::CompressedFile> writer(Tolm::CompressedFile::create(&sink, size % 10));
        if (!writer || writer->write(data, static_cast<int32_t>(size)) != static_cast<int64_t>(size) || !writer->finish())
            __builtin_trap();
    }
    Tolm::MemFile source(packed.data(), static_cast<int32_t>(sink.tell()), Tolm::kFileRead, "packed");
    std::unique_ptr<Tolm::CompressedFile> reader(Tolm::CompressedFile::create(&source, 5));
    std::vector<uint8_t> back(size + 1);
    if (!reader || reader->size() != static_cast<int64_t>(size)) __builtin_trap();
    const int64_t got = size == 0 ? 0 : reader->read(back.data(), static_cast<int32_t>(back.size()));
    if (got != static_cast<int64_t>(size) || reader->failed() || std::memcmp(back.data(), data, size) != 0)
        __builtin_trap();
    return 0;
}
