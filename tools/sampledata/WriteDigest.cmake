# Writes the header that fixes the level archive's expected digest into the game: the MD5 of
# ARCHIVE as kLevelArchiveDigest in OUTPUT. An unchanged digest leaves the file untouched, so
# repacking the same archive rebuilds nothing.
file(MD5 ${ARCHIVE} digest)
set(text "#pragma once\n// Generated from the packed sample archive; do not edit.\ninline constexpr char kLevelArchiveDigest[] = \"${digest}\";\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
