// Parameters of every kind the FX material reads: artist values by name,
// engine values by semantic (spelled in mixed case), the switches it only
// remembers, and the techniques it looks up.
float4x4 mvp : WorldViewProjection;
float4x4 viewIT : ViewInverseTranspose;
float4x4 modelView : WORLDVIEW;
float4 modColor : ModColor < string scope = "perframe"; >;
float time : RELTIME < string scope = "perframe"; string UIName = "Time"; >;
float4 diffuse : Diffuse;
float4x4 bones[2] : Bones;
bool skinned : IsSkinned;
bool picking : isPick;
bool receiver : IsShadowReciever;
bool caster : IsShadowCaster;
float4 tint;
float gloss;
float2 offset;

vertex_shader VsLit {
  void main() { gl_Position = mvp * vix_Position; }
}
fragment_shader PsLit {
  void main() { vix_FragColor = tint * modColor; }
}

technique lit { pass p0 { VertexShader = VsLit; PixelShader = PsLit; } }
technique litSkinned { pass p0 { VertexShader = VsLit; PixelShader = PsLit; } }
technique litSkinnedShadow { pass p0 { VertexShader = VsLit; PixelShader = PsLit; } }
technique pick { pass p0 { VertexShader = VsLit; PixelShader = PsLit; } }
technique skinned_pick { pass p0 { VertexShader = VsLit; PixelShader = PsLit; } }
