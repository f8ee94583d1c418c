# The progress store and the JSON reader against direct library code: building the enciphered file of
# a 2,000-entry store (and the whole durable save) against the same steps written with pugixml and
# OpenSSL's EVP calls, and JsonParser::Decode of 64 KiB against nlohmann-json (a benchmark-only
# reference, used when installed).
find_package(nlohmann_json QUIET)
find_package(OpenSSL QUIET)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PUGIXML QUIET IMPORTED_TARGET pugixml)
endif()
if(OpenSSL_FOUND AND PUGIXML_FOUND)
  torvo_bench(NAME game_progress_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_progress_bench.cpp
    DEPS game OpenSSL::Crypto PkgConfig::PUGIXML)
  target_include_directories(game_progress_bench PRIVATE ${PROJECT_SOURCE_DIR})
  if(nlohmann_json_FOUND)
    target_link_libraries(game_progress_bench PRIVATE nlohmann_json::nlohmann_json)
    target_compile_definitions(game_progress_bench PRIVATE TORVO_BENCH_NLOHMANN=1)
  endif()
endif()
