#pragma once
// Lifecycle queries for the shell and platform events deferred to the next frame: a platform callback
// only raises a flag; ProcessDeferredPlatformEvents, run once per frame by the player loop, makes the
// script calls in a fixed order and clears the flags.
#include <cstdint>

#include "engine/player/FrameStats.h"

// How the deferred calls reach scripts. Static calls name the script class and method; the pause message
// goes to every active game object. Null entries drop their call.
struct DeferredEventScriptCalls
{
    // A static method without arguments, through a script invocation that catches script exceptions.
    void (*invokeStatic)(const char* nameSpace, const char* className, const char* method) = nullptr;
    // "OnApplicationPause" with the boolean to every active game object (null: the engine's broadcast).
    void (*broadcastPause)(bool paused) = nullptr;
};
void SetDeferredEventScriptCalls(const DeferredEventScriptCalls& calls);

void MarkDisplaysUpdated();
void MarkBannerClicked();
void MarkBannerLoaded();
void MarkBannerFailed();
void MarkInterstitialLoaded();
void MarkInterstitialViewed();
void MarkPauseForScripts();
void MarkResumeForScripts();

void ProcessDeferredPlatformEvents();
// Clears every flag (tests).
void ResetDeferredEventsForTests();

// Engine settings the shell asks about.
bool QueryDisableDepthAndStencilBuffers();
bool QueryUseOSAutorotation();
int32_t QueryAccelerometerFrequency();
int32_t QueryAppInBackgroundBehavior();
int32_t QuerySurfaceAntiAliasing(int32_t defaultSamples);
bool QueryLinearColorSpace();
int32_t QueryTargetFrameRateForDisplayLink();

// The engine's target frame rate as scripts set it (-1 at start).
// The target frame rate is the player's (engine/player/FrameStats.h); the shell's frame loop listens to
// its changes once this is installed.
void InstallTargetFrameRateListener();
