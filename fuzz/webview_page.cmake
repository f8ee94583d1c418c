# The web view's page parser and the bridge's URL handling over outside bytes (a page's HTML, then the
# request URLs of its links through the origin, resolution, encoding and escape functions); its starting
# corpus (corpus/webview_page/) holds the test pages, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_webview_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/webview_page_fuzz.cpp DEPS vortel_pf)
