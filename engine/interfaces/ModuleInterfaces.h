#pragma once
// Optional engine modules are reached only through these process-wide
// interface pointers. A module's registration stores its implementation when
// the engine initialises its modules and may clear it at clean-up; callers
// skip the work when the getter answers null. engine/interfaces holds the declarations every engine
// module shares with the player, below all of them; the player defines them (engine/player).
#include <cstdint>

class IAnimationStateNetworkProvider;
class IAnimation;
class IEnlighten;
class IIMGUI;
class IPhysics2D;
class IPhysics;
namespace TextRendering
{
class ITextRendering;
}
class IRaycast;
class IAudio;
class IParticleSystem;
class IStereoDeviceModule;
class IFrameStartModule;
class ICullingModule;
class ILightingModule;
class IPauseModule;

IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IAnimation* GetAnimationModule();
void SetAnimationModule(IAnimation* module);
IEnlighten* GetEnlightenModule();
void SetEnlightenModule(IEnlighten* module);
IIMGUI* GetIMGUIModule();
void SetIMGUIModule(IIMGUI* module);
IPhysics2D* GetPhysics2DModule();
void SetPhysics2DModule(IPhysics2D* module);
IPhysics* GetPhysicsModule();
void SetPhysicsModule(IPhysics* module);
TextRendering::ITextRendering* GetTextRenderingModule();
void SetTextRenderingModule(TextRendering::ITextRendering* module);
IRaycast* GetRaycastModule();
void SetRaycastModule(IRaycast* module);
IAudio* GetAudioModule();
void SetAudioModule(IAudio* module);
IParticleSystem* GetParticlesModule();
void SetParticlesModule(IParticleSystem* module);

// No module of this player fills these; they always answer null.
IStereoDeviceModule* GetStereoDeviceModule();
IFrameStartModule* GetFrameStartModule();
ICullingModule* GetCullingModule();
ILightingModule* GetLightingModule();
IPauseModule* GetPauseModule();

// Colour space: 0 gamma, 1 linear, -1 not known yet.
// The player settings' class installs the function that answers the desired colour
// space of the loaded settings, or -1 while none are loaded.
typedef int32_t (*DesiredColorSpaceFunction)();
void SetDesiredColorSpaceFunction(DesiredColorSpaceFunction function);
// Asks the player settings and caches the answer; -1 (cache unchanged) without them.
int32_t GetActiveColorSpace();
// The last answer of GetActiveColorSpace, -1 before the first one.
int32_t GetCachedColorSpace();
