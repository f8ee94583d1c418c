Shader "Terrain/Edge" {
Properties { _Control ("Control", 2D) = "red" {} _StyleTex0 ("Style 0", 2D) = "white" {} }
SubShader {
  Tags { "Queue"="Geometry" }
  Pass {
    Cull Off
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
