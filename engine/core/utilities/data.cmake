# Arrays and pools, version strings, hashes, paths, preferences, application folders, UTF-8/UTF-16
# conversion and UTF-16 strings.
torvo_sources(TARGET engine_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DynamicArray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryPool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionedHandlePool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathNameUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationFolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnicodeConversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UTF16String.cpp)

# zlib only checks our CRC-32 here; the product does not link it for this folder.
find_package(ZLIB REQUIRED)
torvo_test(NAME engine_core_utilities_data_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/DataTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/DynamicArray_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MemoryPool_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TempArray_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MessageQueue_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/VersionedHandlePool_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ThreadSharedObject_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/VersionString_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/Hash_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/SpatialHash_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/PathNameUtility_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ApplicationFolders_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/Preferences_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/UnicodeConversion_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/UTF16String_tests.cpp
  DEPS engine_core ZLIB::ZLIB)
# Its file-local helpers share names with the path tests' ones.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/ApplicationFolders_tests.cpp
  TARGET_DIRECTORY engine_tests PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
