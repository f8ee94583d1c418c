# The VAST parser against a bare expat walk: a 200 KiB document of 20 inline ads, each with 3 media files
# and 10 tracking elements, made into the parser's table against expat over the same bytes with handlers
# that only count events (goal: at most 1.3x); both report MB/s.
find_package(EXPAT REQUIRED)
torvo_bench(NAME vast_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vast_bench.cpp
  DEPS nimbrel_ads EXPAT::EXPAT)
