Shader "Projector/Blob Shadow" {
Properties { _ShadowTex ("Cookie", 2D) = "white" {} _Color ("Strength", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "Queue"="Transparent" "IgnoreProjector"="true" }
  Pass {
    ZWrite Off Cull Off Blend DstColor Zero Offset -1, -1
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
