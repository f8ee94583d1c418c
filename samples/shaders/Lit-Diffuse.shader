Shader "Lit/Diffuse" {
Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "RenderType"="Opaque" }
  Pass {
    Tags { "LightMode"="ForwardBase" }
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
  Pass {
    Tags { "LightMode"="ForwardAdd" }
    ZWrite Off Blend One One
    Program "vp" { SubProgram "gles " { GpuProgramIndex 6 } SubProgram "gles3 " { GpuProgramIndex 4 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 7 } SubProgram "gles3 " { GpuProgramIndex 5 } }
  }
}
}
