#pragma once
// MD5 message digest (RFC 1321) in the usual initialise, update, finalise steps.
// Used to check packed archives against their expected digest, not for security.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Tolm {

struct Md5Context {
    uint32_t state[4];
    uint64_t length;  // bytes fed so far
    uint8_t pending[64];
};

void md5Init(Md5Context& context);
void md5Update(Md5Context& context, const void* data, size_t size);
// Writes the 16-byte digest; the context must be initialised again before reuse.
void md5Final(Md5Context& context, uint8_t digest[16]);

// The digest of the bytes as 32 lower-case hexadecimal digits, in digest order.
std::string md5Hex(const void* data, size_t size);

}  // namespace Tolm
