Shader "Hidden/Internal-PrePassLighting" {
Properties { _LightTexture0 ("", any) = "" {} _LightTextureB0 ("", 2D) = "" {} }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off Blend DstColor Zero
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 }
      SubProgram "gles3 " { GpuProgramIndex 4 }
      SubProgram "gles3 " { GpuProgramIndex 8 } SubProgram "gles3 " { GpuProgramIndex 12 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 }
      SubProgram "gles3 " { GpuProgramIndex 5 }
      SubProgram "gles3 " { GpuProgramIndex 9 } SubProgram "gles3 " { GpuProgramIndex 13 } }
  }
  Pass {
    ZTest Always Cull Off ZWrite Off Blend One One
    Program "vp" { SubProgram "gles " { GpuProgramIndex 18 } SubProgram "gles3 " { GpuProgramIndex 16 }
      SubProgram "gles3 " { GpuProgramIndex 20 }
      SubProgram "gles3 " { GpuProgramIndex 24 } SubProgram "gles3 " { GpuProgramIndex 28 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 19 } SubProgram "gles3 " { GpuProgramIndex 17 }
      SubProgram "gles3 " { GpuProgramIndex 21 }
      SubProgram "gles3 " { GpuProgramIndex 25 } SubProgram "gles3 " { GpuProgramIndex 29 } }
  }
}
}
