// A quad placed by the model-view-projection matrix and filled with the
// artist colour "tint"; the pick technique fills it red.
float4x4 mvp : WorldViewProjection;
float4 tint;

vertex_shader VsPlaced {
  void main() { gl_Position = mvp * vix_Position; }
}
fragment_shader PsTint {
  void main() { vix_FragColor = tint; }
}
fragment_shader PsPick {
  void main() { vix_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
}

technique flat
{
  pass p0 { VertexShader = VsPlaced; PixelShader = PsTint; CullMode = None; ZEnable = false; }
}

technique pick
{
  pass p0 { VertexShader = VsPlaced; PixelShader = PsPick; CullMode = None; ZEnable = false; }
}
