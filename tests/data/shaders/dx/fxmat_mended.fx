// The semantics whose values the engine had no source for: the world, the
// model-view and the projection matrices place the quad and colour it green
// through the world's translation; the shadow map and the shadow matrix are
// never bound, so "toShadow" keeps its zero value and adds no red.
float4x4 world : World;
float4x4 worldView : WorldView;
float4x4 projection : Projection;
texture shadowMap : ShadowMap;
float4x4 toShadow : ToShadow;

vertex_shader VsMended {
  void main() { gl_Position = projection * (worldView * vix_Position); }
}
fragment_shader PsMended {
  void main() { vix_FragColor = vec4(toShadow[3].w, world[3].x * 2.0, 0.0, 1.0); }
}

technique mended
{
  pass p0 { VertexShader = VsMended; PixelShader = PsMended; CullMode = None; ZEnable = false; }
}
