# CPU pixel work: 2048 x 2048 ARGB32 -> RGBA32 and RGB24 -> RGBA32 conversions against libyuv's ARGBToRGBA
# and RGB24ToARGB (and memcpy), a 2048 x 2048 RGBA32 mip chain against libyuv ARGBScale halvings, and a
# filtered 1024 -> 512 resize against a direct stb_image_resize call. libyuv serves this comparison only.
torvo_bench(NAME pixels_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixels_bench.cpp
  DEPS engine_textures yuv)
