# The analytics pipeline against its bare parts: logEvent through the log listener into the event queue
# against a push into a mutex-guarded std::deque; saving 5 MB of event logs (serialise, gzip level 9,
# AES-256-CBC) against SerializeToString, zlib compress2 and OpenSSL EVP. zlib and OpenSSL are the
# references here.
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
torvo_bench(NAME analytics_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/analytics_bench.cpp
  DEPS nimbrel_analytics ZLIB::ZLIB OpenSSL::Crypto)
