Shader "Hidden/Internal-Halo" {
SubShader {
  Tags { "Queue"="Transparent" }
  Pass {
    Cull Off ZWrite Off Blend One One
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
