Shader "Hidden/Internal-DeferredReflections" {
Properties { _SrcBlend ("", Float) = 1 _DstBlend ("", Float) = 0 }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off Blend [_SrcBlend] [_DstBlend]
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } SubProgram "gles " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } SubProgram "gles " { GpuProgramIndex 3 } }
  }
  Pass {
    ZTest Always Cull Off ZWrite Off Blend [_SrcBlend] [_DstBlend]
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 4 } SubProgram "gles3 " { GpuProgramIndex 8 }
      SubProgram "gles " { GpuProgramIndex 6 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 5 } SubProgram "gles3 " { GpuProgramIndex 9 }
      SubProgram "gles " { GpuProgramIndex 7 } }
  }
}
}
