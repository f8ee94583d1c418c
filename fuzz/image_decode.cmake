# PNG and JPEG data over arbitrary bytes (at most 1 MiB) loaded into a texture: the decoded picture or
# the placeholder, never a read or write outside the buffers. The starting corpus in corpus/image_decode/
# holds our encoder's PNGs, libpng-written colour types, libjpeg-turbo-written JPEGs and truncated copies,
# written by the TextureImageFiles tests (ImageDecodeCorpus) when TORVO_IMAGE_DECODE_CORPUS names the folder.
torvo_fuzz(NAME fuzz_image_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_decode_fuzz.cpp DEPS engine_textures)
