Shader "Hidden/Internal-Clear" {
Properties { _Color ("Color", Color) = (0, 0, 0, 0) }
SubShader {
  Pass { ZTest Always Cull Off ZWrite Off
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
