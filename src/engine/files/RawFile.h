#pragma once
// A plain operating-system file. Every transfer goes straight to the system.
//
// Opening: with write (4) the file is opened for reading and writing; with read (2) as well
// it is created when missing and keeps its content, without read it is created or
// truncated. With read only the file must exist. Without either nothing is opened.
// A file that did not open has mode 0 and moves no bytes. The path may use "\" or "/" and
// is found without regard to case when it does not exist as written.
#include <string>

#include "engine/files/IFile.h"

namespace Tolm {

class RawFile final : public IFile {
public:
    RawFile() = default;
    RawFile(const std::string& path, uint32_t flags);
    RawFile(RawFile&& other) noexcept;
    RawFile& operator=(RawFile&& other) noexcept;
    ~RawFile() override;

    bool isOpen() const { return handle_ >= 0; }
    // Closes the handle early; false when the system reports a failure (data may be lost).
    [[nodiscard]] bool close();

    // 0 without a handle, else the open flags with bit 0 set.
    uint32_t mode() const override { return isOpen() ? mode_ : 0; }
    const char* name() const override { return path_.c_str(); }
    // Reads what one system call delivers; writes until all bytes are out or an error.
    int64_t read(void* buffer, int32_t count) override;
    int64_t write(const void* buffer, int32_t count) override;
    int64_t tell() const override { return position_; }
    // Moves the handle; a position the system refuses leaves the file where it was.
    void seek(int64_t position) override;
    int64_t size() const override;
    int32_t modifiedTime() const override;
    // Plain files cannot be cloned: null.
    IFile* clone() const override { return nullptr; }

    // Reads until count bytes are in or the file ends; returns the bytes read.
    int64_t readFully(void* buffer, int64_t count);

private:
    int handle_ = -1;
    int64_t position_ = 0;
    std::string path_;
    uint32_t mode_ = 0;
};

}  // namespace Tolm
