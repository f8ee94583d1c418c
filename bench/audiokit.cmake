# The audio kit's mixer: 32 mono 44.1 kHz voices to 48 kHz stereo, panned, through two groups each,
# 10 s on the capture output; against a reference in the same program: speexdsp's resampler at
# quality 0 for the same voices plus a pan-and-sum loop (speexdsp is a benchmark-only reference). And 8, 32
# and 128 mono 48 kHz PCM16 voices without a rate change against a plain float loop (int16 to float, two
# gains, sum).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(SPEEXDSP QUIET IMPORTED_TARGET speexdsp)
endif()
if(SPEEXDSP_FOUND)
  torvo_bench(NAME audiokit_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiokit_bench.cpp
    DEPS platform_audiokit PkgConfig::SPEEXDSP)
  target_include_directories(audiokit_bench PRIVATE ${PROJECT_SOURCE_DIR})
  # The six built-in effects, each against a scalar loop of the same algorithm.
  target_sources(audiokit_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/audiokit_effects_bench.cpp)
endif()

# In the same program: the kit's Ogg Vorbis stream against libvorbisfile's float read in a plain loop
# (its fixture written with libvorbisenc).
if(TARGET audiokit_bench)
  pkg_check_modules(AUDIOKIT_BENCH_CODECS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg lame)
  target_sources(audiokit_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/audiokit_codec_bench.cpp)
  target_link_libraries(audiokit_bench PRIVATE PkgConfig::AUDIOKIT_BENCH_CODECS)
endif()
