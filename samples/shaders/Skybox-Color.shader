Shader "Skybox/Color" {
Properties { _Color ("Sky Color", Color) = (0.5, 0.5, 0.5, 1) }
SubShader {
  Tags { "Queue"="Background" }
  Pass {
    Cull Off ZWrite Off
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
