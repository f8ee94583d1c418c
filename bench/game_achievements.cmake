# The achievement table's progress file: the save of 200 records (indented XML, AES-256-CBC cipher text,
# SHA-1 digest in front, written to the file) against the same bytes made with pugixml and one OpenSSL EVP
# encryption and SHA-1 and written with a plain write (goal: at most 1.5 times).
find_package(OpenSSL QUIET)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ACHIEVEMENTS_PUGIXML QUIET IMPORTED_TARGET pugixml)
endif()
if(OpenSSL_FOUND AND ACHIEVEMENTS_PUGIXML_FOUND)
  torvo_bench(NAME game_achievements_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_achievements_bench.cpp
    DEPS game OpenSSL::Crypto PkgConfig::ACHIEVEMENTS_PUGIXML)
  target_include_directories(game_achievements_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
