#pragma once
// A failure that ends the run with a non-zero exit code although nothing crashed: the data the run needs
// could not be read (a scene's level file, its shared assets, another file of the bundle), or the game
// stopped making progress. Whoever meets it notes it with its reason (naming the file or the step); the
// first one is kept. The reader reports what it met on its own line; the shell looks after each frame, says
// why the run failed and ends it through its usual stop.
#include <string>

// Notes the failure (the first one wins); any thread.
void NoteRunFailure(const std::string& reason);
bool HasRunFailure();
// The first failure's reason (empty: none).
std::string GetRunFailure();
// Forgets the failure (tests, and a new start in the same process).
void ClearRunFailure();
