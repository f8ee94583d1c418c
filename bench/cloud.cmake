# The cloud core against its bare parts: SHA-1, HMAC-SHA1 and MD5 against OpenSSL EVP; 100,000 empty
# tasks through the one-worker dispatcher against a std::thread with a mutex and condition-variable
# queue; lang::log::print with the server logger on against a push into a mutex-guarded vector, and
# with it off against no listener. OpenSSL is the reference here.
find_package(OpenSSL REQUIRED)
torvo_bench(NAME cloud_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_bench.cpp
  DEPS nimbrel_core nimbrel_session OpenSSL::Crypto)
