Shader "Hidden/GIDebug/UV1sAsPositions" {
Properties { _Color ("Chart colour", Color) = (1, 1, 1, 1) _StaticUV1 ("Baked lightmap UVs", Float) = 0 }
SubShader {
  Tags { "Queue"="Overlay" }
  Pass {
    Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
