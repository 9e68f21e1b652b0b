#!/usr/bin/env python3
# Writes the "CooC" fixtures with Python's zlib, an implementation independent of ours:
#   python_sized.cooc    size in the header
#   python_trailer.cooc  header size 0, size in the last four bytes
# The content is rebuilt by the test: 1000 numbered lines.
import struct
import zlib

content = "".join("line %d: the quick brown fox jumps over the lazy dog\n" % i for i in range(1000)).encode()
stream = zlib.compress(content, 9)
with open("python_sized.cooc", "wb") as f:
    f.write(b"CooC" + struct.pack("<I", len(content)) + bytes(8) + stream)
with open("python_trailer.cooc", "wb") as f:
    f.write(b"CooC" + struct.pack("<I", 0) + bytes(8) + stream + struct.pack("<I", len(content)))
