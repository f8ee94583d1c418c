Shader "Lit/Diffuse" {
Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) _MainTex ("Base", 2D) = "white" {} _ReflectColor ("Reflection Color", Color) = (0, 0, 0, 0) }
SubShader {
  Tags { "RenderType"="Opaque" }
  Pass {
    Tags { "LightMode"="ForwardBase" }
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 }
      SubProgram "gles3 " { GpuProgramIndex 12 } SubProgram "gles3 " { GpuProgramIndex 16 }
      SubProgram "gles3 " { GpuProgramIndex 48 } SubProgram "gles " { GpuProgramIndex 50 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 }
      SubProgram "gles3 " { GpuProgramIndex 13 } SubProgram "gles3 " { GpuProgramIndex 17 }
      SubProgram "gles3 " { GpuProgramIndex 49 } SubProgram "gles " { GpuProgramIndex 51 } }
  }
  Pass {
    Tags { "LightMode"="ForwardAdd" }
    ZWrite Off Blend One One
    Program "vp" { SubProgram "gles " { GpuProgramIndex 6 } SubProgram "gles3 " { GpuProgramIndex 4 }
      SubProgram "gles3 " { GpuProgramIndex 20 } SubProgram "gles3 " { GpuProgramIndex 24 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 7 } SubProgram "gles3 " { GpuProgramIndex 5 }
      SubProgram "gles3 " { GpuProgramIndex 21 } SubProgram "gles3 " { GpuProgramIndex 25 } }
  }
  Pass {
    Tags { "LightMode"="PrepassBase" }
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 28 } SubProgram "gles " { GpuProgramIndex 30 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 29 } SubProgram "gles " { GpuProgramIndex 31 } }
  }
  Pass {
    Tags { "LightMode"="PrepassFinal" }
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 32 } SubProgram "gles3 " { GpuProgramIndex 36 }
      SubProgram "gles " { GpuProgramIndex 34 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 33 } SubProgram "gles3 " { GpuProgramIndex 37 }
      SubProgram "gles " { GpuProgramIndex 35 } }
  }
  Pass {
    Tags { "LightMode"="Deferred" }
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 40 } SubProgram "gles3 " { GpuProgramIndex 44 }
      SubProgram "gles " { GpuProgramIndex 42 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 41 } SubProgram "gles3 " { GpuProgramIndex 45 }
      SubProgram "gles " { GpuProgramIndex 43 } }
  }
  Pass {
    Tags { "LightMode"="ShadowCaster" }
    Program "vp" { SubProgram "gles " { GpuProgramIndex 10 } SubProgram "gles3 " { GpuProgramIndex 8 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 11 } SubProgram "gles3 " { GpuProgramIndex 9 } }
  }
  Pass {
    Tags { "LightMode"="Meta" }
    Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 52 } SubProgram "gles " { GpuProgramIndex 54 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 53 } SubProgram "gles " { GpuProgramIndex 55 } }
  }
}
}
