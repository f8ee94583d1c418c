# The reader of the identity service's player object, fed outside bytes; corpus (corpus/player_object/)
# from the fake cloud's player objects, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_player_object SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_object_fuzz.cpp DEPS nimbrel_session)
