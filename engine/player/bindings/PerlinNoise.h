#pragma once
// 2D improved gradient noise on the absolute values of x and y, in about -1..1; 0 on every lattice
// point. The fade is 6t^5 - 15t^4 + 10t^3 and the permutation table is fixed, so a coordinate
// always gives the same value.
float PerlinNoise2D(float x, float y);
