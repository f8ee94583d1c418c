# The asset cache's MD5 check and the storage's SDKv2 codec against their bare parts: MD5 of a 64 MiB
# cached file against OpenSSL EVP MD5 over the same bytes (goal <= 1.1), and SDKv2 encode plus decode of
# a 64 KiB value against liblzma's .lzma encoder and decoder with base64 (goal <= 1.2).
find_package(OpenSSL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TORVO_BENCH_LIBLZMA REQUIRED IMPORTED_TARGET liblzma)
torvo_bench(NAME cloud_assets_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_assets_bench.cpp
  DEPS nimbrel_assets nimbrel_storage OpenSSL::Crypto PkgConfig::TORVO_BENCH_LIBLZMA)
