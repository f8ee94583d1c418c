# Animator controller assets over arbitrary bytes: the streamed, byte-swapped and type-tree-matching
# readers of the asset, the check of its constant after the read, then every blend tree of a valid one
# weighted at three values of its parameters. The starting corpus in corpus/animator_controller/ is the
# stored form of the controller builder's controllers, made again by engine_animation_controller_asset_tests
# (ControllerCorpus) when TORVO_ANIMATOR_CONTROLLER_CORPUS names the folder. Inputs are capped at 512 KiB.
torvo_fuzz(NAME fuzz_animator_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/animator_controller_fuzz.cpp
  DEPS engine_animation)
