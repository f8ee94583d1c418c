# The stored analytics log file as it is read back: decipher or take as it is, inflate (gzip or zlib)
# into the parser under its limit. Corpus written by our own writer, enciphered and plain
# (AnalyticsCorpusTest), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_stored_logs SOURCES ${CMAKE_CURRENT_LIST_DIR}/stored_logs_fuzz.cpp DEPS nimbrel_analytics)
