# A 1024 x 1024 PNG from our encoder and a JPEG into a Texture2D against bare libpng, libspng and TurboJPEG
# reads, and a 1024 x 1024 RGBA32 texture upload through the OpenGL ES device against a direct upload.
# libspng and TurboJPEG serve this comparison only.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TORVO_BENCH_SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(TORVO_BENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
torvo_bench(NAME imagefiles_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imagefiles_bench.cpp
  DEPS engine_textures engine_gfx_opengles engine_startup_stages platform_gles PNG::PNG JPEG::JPEG
    PkgConfig::TORVO_BENCH_SPNG PkgConfig::TORVO_BENCH_TURBOJPEG)
