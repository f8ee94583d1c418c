Shader "UI/Default" {
Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader {
  Pass {
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
