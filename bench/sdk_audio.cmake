# The SDK's audio clips: a generated 10 s Ogg Vorbis through audio::AudioClip::read in 4 KiB reads against an
# ov_read loop over the same bytes (goal: 1.1x or less), and 64 MiB of WAV PCM through read in 4 KiB reads
# against memcpy of the same bytes (goal: at least a quarter of memcpy's bandwidth).
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
torvo_bench(NAME sdk_audio_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdk_audio_bench.cpp
  DEPS vortel_audio PkgConfig::BENCH_VORBIS)
target_include_directories(sdk_audio_bench PRIVATE ${PROJECT_SOURCE_DIR})
