# Warnings and sanitizer flags shared by every target of the project.
add_compile_options(-Wall -Wextra)

# mold links the many test programs several times faster than the default linker; both GCC
# and clang take it by -fuse-ld.
find_program(TOLM_MOLD mold)
if(TOLM_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
# GCC 12 reports an overlapping copy inside std::string's `"literal" + string&&` that cannot
# happen (its bug 105329); which call site it names moves with unrelated inlining, so the
# check is off for that compiler only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

if(TOLM_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TOLM_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TOLM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TOLM_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(TOLM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOLM_FUZZ needs clang (CXX=clang++-14)")
  endif()
  # Every library carries the coverage hooks; only the fuzz targets link libFuzzer's main.
  # Undefined behaviour aborts, as in the ASan build, so the fuzzer records it as a crash
  # instead of printing a report and carrying on.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
