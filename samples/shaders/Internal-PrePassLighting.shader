Shader "Hidden/Internal-PrePassLighting" {
Properties { _LightTexture0 ("", any) = "" {} _LightTextureB0 ("", 2D) = "" {} }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off Blend DstColor Zero
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 }
      SubProgram "gles3 " { GpuProgramIndex 4 }
      SubProgram "gles3 " { GpuProgramIndex 8 } SubProgram "gles3 " { GpuProgramIndex 12 }
      SubProgram "gles3 " { GpuProgramIndex 32 } SubProgram "gles " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 }
      SubProgram "gles3 " { GpuProgramIndex 5 }
      SubProgram "gles3 " { GpuProgramIndex 9 } SubProgram "gles3 " { GpuProgramIndex 13 }
      SubProgram "gles3 " { GpuProgramIndex 33 } SubProgram "gles " { GpuProgramIndex 3 } }
  }
  Pass {
    ZTest Always Cull Off ZWrite Off Blend One One
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 16 }
      SubProgram "gles3 " { GpuProgramIndex 20 }
      SubProgram "gles3 " { GpuProgramIndex 24 } SubProgram "gles3 " { GpuProgramIndex 28 }
      SubProgram "gles3 " { GpuProgramIndex 36 } SubProgram "gles " { GpuProgramIndex 18 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 17 }
      SubProgram "gles3 " { GpuProgramIndex 21 }
      SubProgram "gles3 " { GpuProgramIndex 25 } SubProgram "gles3 " { GpuProgramIndex 29 }
      SubProgram "gles3 " { GpuProgramIndex 37 } SubProgram "gles " { GpuProgramIndex 19 } }
  }
}
}
