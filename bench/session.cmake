# The session's per-request work against its bare parts: the two header lines of every service request
# against concatenating two cached lines; building and signing the app environment against one OpenSSL
# HMAC() of the signed text.
find_package(OpenSSL REQUIRED)
torvo_bench(NAME session_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_bench.cpp
  DEPS nimbrel_session nimbrel_core OpenSSL::Crypto)
