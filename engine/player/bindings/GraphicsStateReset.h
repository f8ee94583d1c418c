#pragma once
// Makes the graphics device forget its cached state (what a native plug-in that drew on its own leaves
// behind) while the world, view and projection matrices stay in effect.
void GraphicsStateResetKeepMatrices();
