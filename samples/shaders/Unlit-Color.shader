Shader "Unlit/Color" {
Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "Queue"="Geometry" }
  Pass {
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
