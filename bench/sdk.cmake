# The SDK's JSON against nlohmann-json and its AES-256-CBC against OpenSSL EVP. Both reference
# libraries serve this comparison only; the product links neither of them.
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED)
torvo_bench(NAME sdk_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdk_bench.cpp
  DEPS vortel_util nlohmann_json::nlohmann_json OpenSSL::Crypto)
