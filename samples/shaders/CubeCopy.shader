Shader "Hidden/CubeCopy" {
Properties { _MainTex ("Cubemap", Cube) = "grey" {} _Level ("Level", Float) = 0 }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } SubProgram "gles " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } SubProgram "gles " { GpuProgramIndex 3 } }
  }
}
}
