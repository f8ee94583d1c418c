# The ads requests against bare references: the "ad" form of a placement with 20 custom and 10 targeting
# parameters (the configuration's parameters with "cs" merged, the fetch's fields, the form encoding)
# against a hand-written concatenation of the same pairs (goal: at most 1.5x); a 4 KiB "ad" answer made
# into an ad description against util::JSON's parse of the same text alone (goal: at most 1.3x).
torvo_bench(NAME ads_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_bench.cpp
  DEPS nimbrel_ads nimbrel_session nimbrel_core vortel_util)
