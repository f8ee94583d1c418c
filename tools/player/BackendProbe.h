#pragma once
// The game backend's probe of samples/backend.txt: it logs the player in to the backend with a fixed
// device account, prints every cloud sync event and the progress once the backend's records are applied;
// with TORVO_BACKEND_PROBE=play it then gains a level goal and 25 coins offline and saves (the difference
// report goes out and its merged answer comes back). It schedules a local notification 3 s ahead and
// prints it when the device delivers it; at quit it prints the backend's stored records.
namespace rt
{
struct Image;
}

void RegisterBackendProbe(rt::Image* image);
