Shader "Hidden/Internal-ScreenSpaceShadows" {
Properties { _ShadowMapTexture ("", any) = "" {} }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 }
      SubProgram "gles3 " { GpuProgramIndex 4 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 }
      SubProgram "gles3 " { GpuProgramIndex 5 } }
  }
}
}
