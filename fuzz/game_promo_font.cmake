# The cross-promotion drawer's bitmap font files (downloads): the chunked reader (promo::ReadFontFile)
# over outside bytes. Its starting corpus (corpus/game_promo_font/) is written by the font tests
# (PromoFont.WritesTheFuzzCorpusWhenAsked with TORVO_WRITE_PROMO_FONT_CORPUS naming the folder): a
# version 1 and a version 2 font of the ten digits, one after another chunk, and a truncated one;
# inputs capped at 256 KiB.
torvo_fuzz(NAME fuzz_game_promo_font SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_promo_font_fuzz.cpp DEPS game)
