# The remote configuration's answer reader (signature check and document decoding), fed outside bytes;
# corpus (corpus/app_configuration/) holds answers of the fake cloud's configmaster route, written by
# AppConfigurationE2eTest with TORVO_WRITE_CLOUD_CORPUS=<source root>; inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_app_configuration SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_configuration_fuzz.cpp
  DEPS nimbrel_appconfiguration)
