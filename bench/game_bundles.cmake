# The bundle catalogue's content hash: GetFileHash of a 64 MiB bundle through the runtime's file
# reading and MD5, against OpenSSL's EVP MD5 over the same bytes.
find_package(OpenSSL QUIET)
if(OpenSSL_FOUND)
  torvo_bench(NAME game_bundles_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_bundles_bench.cpp
    DEPS game OpenSSL::Crypto)
  target_include_directories(game_bundles_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
