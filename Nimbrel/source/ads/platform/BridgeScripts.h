#pragma once
// The page-side half of the rich-media bridge, evaluated in the page before each load: the MRAID 2.0
// interface (window.mraid) over the "js-call:" transport (window.mraidbridge), and the legacy "tazel"
// interface (Tazel.Corvane.Ads) over the same transport.
namespace hxn::ads
{

extern const char* const kMraidBridgeScript;
extern const char* const kLegacyBridgeScript;

} // namespace hxn::ads
