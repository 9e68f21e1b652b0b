# Benchmark-only dependencies.
# OpenSSL's MD5 is the reference for our own MD5 (BM_OpenSslMd5 beside BM_BlobMd5).
find_package(OpenSSL REQUIRED)
target_link_libraries(tolm-bench PRIVATE OpenSSL::Crypto)
# Embree is the reference for the collider's ray queries (BM_EmbreeRaycast beside BM_ColliderRaycast).
find_package(embree 3 REQUIRED)
target_link_libraries(tolm-bench PRIVATE embree)
# GMP is the reference for the score code's big integers (BM_GmpScoreCode beside BM_ScoreCode).
find_library(TOLM_GMP_LIBRARY gmp REQUIRED)
target_link_libraries(tolm-bench PRIVATE ${TOLM_GMP_LIBRARY})
# The checkpoint benchmark loads the sample map from the run folder.
target_compile_definitions(tolm-bench PRIVATE TOLM_RUN_DIR="${CMAKE_BINARY_DIR}/run")
add_dependencies(tolm-bench level-samples)
# The combat tests' model fixtures build the collision world of BM_WorldRayQuery.
target_sources(tolm-bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/combat/CombatFixtures.cpp)
target_include_directories(tolm-bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/combat)
# The combat tick benchmark plays its model events' sounds through the audio tests' files
# (which take their scratch folder from GoogleTest).
target_sources(tolm-bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio/mixer/AudioTestFiles.cpp)
target_include_directories(tolm-bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio/mixer)
# The map frame benchmark builds its models with the map tests' model recipes.
target_sources(tolm-bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/level/MapFixtures.cpp)
# The level and HUD benchmarks run the level over the level tests' fake services.
target_include_directories(tolm-bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/level/play)
target_link_libraries(tolm-bench PRIVATE GTest::gtest)
# The start's preload benchmark runs the engine over the screens' tests' recording renderer.
target_include_directories(tolm-bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
add_dependencies(tolm-bench sample-data)
