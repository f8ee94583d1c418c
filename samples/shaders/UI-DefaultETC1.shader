Shader "UI/DefaultETC1" {
Properties {
  _MainTex ("Sprite Texture", 2D) = "white" {}
  _AlphaTex ("Alpha Texture", 2D) = "white" {}
  _Color ("Tint", Color) = (1, 1, 1, 1)
  _StencilComp ("Stencil Comparison", Float) = 8
  _Stencil ("Stencil ID", Float) = 0
  _StencilOp ("Stencil Operation", Float) = 0
  _StencilWriteMask ("Stencil Write Mask", Float) = 255
  _StencilReadMask ("Stencil Read Mask", Float) = 255
  _ColorMask ("Color Mask", Float) = 15
  _UseUIAlphaClip ("Use Alpha Clip", Float) = 0
}
SubShader {
  Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
  Pass {
    Stencil {
      Ref [_Stencil]
      Comp [_StencilComp]
      Pass [_StencilOp]
      ReadMask [_StencilReadMask]
      WriteMask [_StencilWriteMask]
    }
    Cull Off Lighting Off ZWrite Off ZTest [torvo_GUIZTestMode]
    Blend SrcAlpha OneMinusSrcAlpha
    ColorMask [_ColorMask]
    Program "vp" { SubProgram "gles " { GpuProgramIndex 6 } SubProgram "gles3 " { GpuProgramIndex 4 } }
    Program "fp" { SubProgram "gles " { GpuProgramIndex 7 } SubProgram "gles3 " { GpuProgramIndex 5 } }
  }
}
}
