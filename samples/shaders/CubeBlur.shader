Shader "Hidden/CubeBlur" {
Properties { _MainTex ("Cubemap", Cube) = "grey" {} _Texel ("Texel", Float) = 0.0078125 _Level ("Level", Float) = 0 _Scale ("Scale", Float) = 1 _Radius ("Radius", Float) = 3 }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } SubProgram "gles " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } SubProgram "gles " { GpuProgramIndex 3 } }
  }
}
}
