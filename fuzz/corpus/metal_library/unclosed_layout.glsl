#pragma torvo_function xlatMtlMain vertex
layout(binding = 1 uniform B { vec4 v; };
