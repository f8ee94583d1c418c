Shader "Promo/Dim" {
Properties { _Color ("Dim", Color) = (0, 0, 0, 0) }
SubShader {
  Tags { "Queue"="Overlay" }
  Pass {
    ZTest Always Cull Off ZWrite Off ColorMask RGB Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
