# The cross-promotion drawer's JSON downloads: its content document (promo::ReadContent) and the
# sprite-atlas description (promo::ReadAtlasDescription), the same outside UTF-8 text given to both. Its
# starting corpus (corpus/game_promo_content/) holds a content document and descriptions of both layouts
# as the drawer's tests write them, and damaged ones; inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_promo_content SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_promo_content_fuzz.cpp DEPS game)
