Shader "Hidden/CubeBlend" {
Properties { _TexA ("Cubemap A", Cube) = "grey" {} _TexB ("Cubemap B", Cube) = "grey" {} _value ("Value", Float) = 0.5 _Level ("Level", Float) = 0 }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } SubProgram "gles " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } SubProgram "gles " { GpuProgramIndex 3 } }
  }
}
}
