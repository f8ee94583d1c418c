#pragma once
// The native bodies of the script class `TorvoEngine.Animation`: the default clip, play on load, wrap
// mode, stop, rewind, sample, play, cross-fade, added clips and the state lookups of the legacy component.
void RegisterLegacyAnimationBindings();
