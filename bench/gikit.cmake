# The GI kit: one Jacobi bounce over a 20,000-point system with 40 form factors per point, against the same
# product with Eigen's SparseMatrix (Eigen is a benchmark-only reference; goal at most 1.3x); and one
# system's output write of a 512 x 512 region into an atlas through the texture updaters, against a
# row-by-row memcpy of the same bytes (goal at most 1.5x).
find_package(Eigen3 3.3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  torvo_bench(NAME gikit_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gikit_bench.cpp
    DEPS engine_gi Eigen3::Eigen)
endif()
