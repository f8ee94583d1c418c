#pragma once
// The native bodies of TorvoEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard over the
// engine's game centre layer (Classes/GameCenter).
void RegisterGameCenterBindings();
// Adds the registration to the engine's internal-call lists once (the player's start-up calls it).
void InstallGameCenterBindings();
