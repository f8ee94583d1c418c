Shader "Unlit/Texture Opaque" {
Properties { _MainTex ("Texture", 2D) = "white" {} _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "Queue"="Geometry" }
  Pass {
    Cull Off
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
