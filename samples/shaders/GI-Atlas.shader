Shader "Torvo/GI Atlas" {
Properties { _MainTex ("GI atlas", 2D) = "black" {} _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "Queue"="Geometry" }
  Pass {
    Cull Off
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
  Pass {
    Tags { "LightMode"="Meta" }
    Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 4 } SubProgram "gles " { GpuProgramIndex 6 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 5 } SubProgram "gles " { GpuProgramIndex 7 } }
  }
}
}
