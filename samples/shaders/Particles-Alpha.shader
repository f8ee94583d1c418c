Shader "Particles/Alpha Blended" {
Properties { _MainTex ("Particle Texture", 2D) = "white" {} }
SubShader {
  Tags { "Queue"="Transparent" }
  Pass {
    Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
