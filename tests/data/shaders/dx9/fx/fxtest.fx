// The effect of the FX tests: two techniques over one set of parameters.
// "colour" draws ModColor; "textured" draws ColorMap. Both place the geometry
// with the row-vector matrix mvp ("mvp * v" in GLSL applies it as v x mvp).

float4x4 mvp : WORLDVIEWPROJECTION < string UIName = "Transform"; int Order = 1; >;
float4 ModColor : MODCOLOR < string UIName = "Colour"; string UIWidget = "Color"; bool Hidden = false; > = { 1, 1, 1, 1 };
float3 Tint = { 1, 1, 1 };
float2 UvScale = { 1, 1 };
float Fade = 1.0;
int Mode = 0;
bool Invert = false;
float4 Highlight : MODCOLOR;
texture ColorMap < string ResourceName = "colour.tga"; >;
sampler2D ColorSampler = sampler_state {
  Texture = <ColorMap>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Clamp; AddressV = Clamp;
};

vertex_shader VsPlace {
  out vec2 uv;
  void main() { uv = vix_TexCoord0.xy * UvScale; gl_Position = mvp * vix_Position; }
}
fragment_shader PsColour {
  in vec2 uv;
  void main() { vix_FragColor = ModColor * vec4(Tint, 1.0) * Fade; }
}
fragment_shader PsTextured {
  in vec2 uv;
  void main() { vix_FragColor = texture(ColorSampler, uv); }
}

technique colour < string Purpose = "flat"; >
{
  pass main < string tessor_rq_sortpass = "post"; string tessor_rq_transparency = "true"; string tessor_rq_sortoffset = "12 first"; >
  {
    VertexShader = VsPlace; PixelShader = PsColour;
    CullMode = None; ZEnable = false;
  }
}

technique textured
{
  pass
  {
    VertexShader = VsPlace; PixelShader = PsTextured;
    CullMode = None; ZEnable = false;
  }
}
