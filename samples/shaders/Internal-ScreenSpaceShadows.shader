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
SubShader {
  Tags { "ShadowmapFilter"="PCF_5x5" }
  Pass {
    ZTest Always Cull Off ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 8 } SubProgram "gles3 " { GpuProgramIndex 12 }
      SubProgram "gles " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 9 } SubProgram "gles3 " { GpuProgramIndex 13 }
      SubProgram "gles " { GpuProgramIndex 3 } }
  }
}
}
