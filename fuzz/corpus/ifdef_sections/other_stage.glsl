GEOMETRY
#ifdef VERTEX
v
#endif
#ifdef GEOMETRY
layout(points) in;
#endif
#ifdef FRAGMENT
f
#endif
