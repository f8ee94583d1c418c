# Skeleton data read from outside bytes (the data builder's text format, capped at 64 KiB): a read either
# refuses with one line or gives data that writes and reads back equal, whose pose composes every bone
# and whose animation state plays each animation for a few steps. The starting corpus in
# corpus/skeletal_data/ is our writer's output (SkeletalData.Corpus with TORVO_WRITE_SKELETAL_CORPUS
# naming the folder).
torvo_fuzz(NAME fuzz_skeletal_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/skeletal_data_fuzz.cpp DEPS platform_skeletal)
