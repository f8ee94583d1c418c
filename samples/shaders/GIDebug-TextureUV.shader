Shader "Hidden/GIDebug/TextureUV" {
Properties { _MainTex ("GI texture", 2D) = "white" {} _StaticUV1 ("Baked lightmap UVs", Float) = 0
  _Decode_HDR ("Decode", Vector) = (-1, 1, 0, 0) _ConvertToLinearSpace ("To linear", Float) = 0 }
SubShader {
  Tags { "Queue"="Overlay" }
  Pass {
    Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
}
