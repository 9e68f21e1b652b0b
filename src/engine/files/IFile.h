#pragma once
// The one stream interface every reader and writer of the engine goes through.
// Files are created by the file system (or by the kinds below) and deleted by whoever
// received them. Failures never throw: they show as null files and short counts.
#include <cstdint>

namespace Tolm {

// Mode bits: reported by IFile::mode and passed to FileSystem::open.
enum FileMode : uint32_t {
    kFileDisk = 0x001,       // set on every open disk file; as an open flag it allows the block cache
    kFileRead = 0x002,
    kFileWrite = 0x004,
    kFileCFlag = 0x100,      // the "C" letter of IFileSystem::openMode; carried, never acted on
    kFileCached = 0x200,     // read through the shared block cache whatever the size
    kFileUncached = 0x400,   // never use the block cache
};

class IFile {
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    // Closes the file.
    virtual ~IFile() = default;

    virtual uint32_t mode() const = 0;
    // Owned by the file; valid while it lives.
    virtual const char* name() const = 0;

    // Both return the bytes moved; 0 at the end of the data, on failure or for a count <= 0.
    // A read never passes the end of the data.
    virtual int64_t read(void* buffer, int32_t count) = 0;
    virtual int64_t write(const void* buffer, int32_t count) = 0;

    // Absolute positions from the start; there are no relative origins.
    virtual int64_t tell() const = 0;
    virtual void seek(int64_t position) = 0;
    virtual int64_t size() const = 0;

    // Last-write time in seconds since the Unix epoch for disk files, 0 for the others.
    virtual int32_t modifiedTime() const = 0;
    // A new, independently positioned file on the same data, or null; owned by the caller.
    virtual IFile* clone() const = 0;
    // Added to the background loader's request key so requests of one priority keep an order.
    virtual uint32_t loadOrderHint() const { return 0; }
};

}  // namespace Tolm
