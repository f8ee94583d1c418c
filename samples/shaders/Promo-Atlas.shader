Shader "Promo/Atlas" {
Properties { _MainTex ("Atlas", 2D) = "white" {} _Color ("Tint", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "Queue"="Overlay" }
  Pass {
    ZTest Always Cull Off ZWrite Off ColorMask RGB Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
