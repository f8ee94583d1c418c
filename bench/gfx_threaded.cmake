# The render-thread command ring against boost::lockfree::spsc_queue moving the same 64-byte commands
# between two threads, and the main-thread time of a frame recorded by the threaded client against the same
# frame on the OpenGL ES device directly.
find_package(Boost REQUIRED)
torvo_bench(NAME gfx_threaded_bench SOURCES gfx_threaded_bench.cpp
  DEPS engine_gfx_threaded engine_gfx_opengles engine_shaders engine_gfx platform_gles engine_core Boost::headers)
