# The rich-media view's pages from an ad description's values: the image ad's link and content (split at
# the first NUL byte) checked against the escaping rule, and inline fragments through the fill test and the
# wrapper; corpus (corpus/rich_media_description/) our pages, inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_rich_media_description SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_media_description_fuzz.cpp DEPS nimbrel_ads)
