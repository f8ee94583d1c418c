# Animator state machines over arbitrary bytes: a controller constant read from the input, checked as a
# load checks it, then the animation set of its clips merged and every state machine evaluated 20 times
# with parameter values taken from the rest of the input. The starting corpus in corpus/state_machine/ is writer output, made again by
# engine_animation_tests (StateMachineCorpus) when TORVO_STATE_MACHINE_CORPUS names the folder. Inputs are
# capped at 256 KiB.
torvo_fuzz(NAME fuzz_state_machine SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_machine_fuzz.cpp DEPS engine_animation)
