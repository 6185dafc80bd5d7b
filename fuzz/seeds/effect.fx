// Seed of the effect-file reader: every kind of declaration once.
/* parameters, arrays, semantics, annotations, initial values */
float4x4 WorldViewProj : WORLDVIEWPROJECTION < string UIName = "Transform"; int Order = 2; >;
float4x4 Bones[4] : BONES;
float3x3 UvMatrix = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
float2x2 Skew;
float4 ModColor : MODCOLOR < string UIWidget = "Color"; bool Hidden = false; float Step = 0.5; > = { 1, 1, 1, 1 };
float3 LightDir = { 0.0, -1.0, 0.5e0 };
float2 UvScale = { 1, 1 };
float Fade = 1.0f;
int Mode = 0x2;
bool Invert = true;
string Comment = "a string parameter";
texture ColorMap < string ResourceName = "colour.tga"; >;
texture2D DetailMap;
texture3D Volume;
textureCUBE Sky;
sampler2D ColorSampler = sampler_state {
  Texture = <ColorMap>; MinFilter = Linear; MagFilter = Point; MipFilter = None;
  AddressU = Clamp; AddressV = Wrap; BorderColor = 0xFF00FF00; MaxMipLevel = 2; MaxAnisotropy = 4;
};
samplerCUBE SkySampler = sampler_state { Texture = Sky; AddressW = Mirror; };
sampler Plain;

glsl Shared {
  vec4 Tint(vec4 c) { return Invert ? vec4(1.0) - c : c; } // braces in comments: }
}
vertex_shader VsMain {
  out vec2 uv;
  void main() { uv = (vec3(vix_TexCoord0.xy, 1.0) * UvMatrix).xy * UvScale; gl_Position = WorldViewProj * vix_Position; }
}
fragment_shader PsMain {
  in vec2 uv;
  void main() { vix_FragColor = Tint(texture(ColorSampler, uv) * ModColor * Fade); }
}

fragment_shader PsPlain {
  void main() { vix_FragColor = ModColor; }
}
/* a pixel stage picked per draw by an int parameter */
PixelShader Forms[3] = { PsPlain, PsMain, PsMain };

technique Textured < string Purpose = "seed"; >
{
  pass Main < string tessor_rq_sortpass = "post"; string tessor_rq_transparency = "true"; string tessor_rq_sortoffset = "3"; >
  {
    VertexShader = VsMain; PixelShader = PsMain;
    CullMode = CCW; FillMode = Solid; ShadeMode = Gouraud; ZEnable = true; ZWriteEnable = false; ZFunc = LessEqual;
    AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
    AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 8; ColorWriteEnable = 15;
    StencilEnable = false; StencilFunc = Always; StencilPass = Keep; StencilRef = 1; StencilMask = 255;
    PointSize = 2.5; DepthBias = 0; SlopeScaleDepthBias = 0;
  }
  pass { }
}
technique { pass Flat { } }
technique Picked { pass { VertexShader = VsMain; PixelShader = (Forms[Mode]); } }
