VERTEX
#ifdef VERTEX_SHADER
void a() {}
#endif
#ifdef VERTEX	void b() {}
#endif
#ifdef VERTEX
void c() {}
