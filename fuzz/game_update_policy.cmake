# The update check fed outside text: the bytes as an update policy (evaluated against the build's version)
# and as a version text; its starting corpus (corpus/game_update_policy/) holds policies of each state and
# broken ones; inputs capped at 16 KiB.
torvo_fuzz(NAME fuzz_game_update_policy SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_update_policy_fuzz.cpp DEPS game)
