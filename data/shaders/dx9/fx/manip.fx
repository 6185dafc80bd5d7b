// The shader of the editor's transform handles: flat geometry in the
// modulation colour. "std" blends the handles over the scene; "pick" writes
// the colour as it is, so that a read-back of the pick buffer finds each
// handle's exact pick colour.
//
// Vertex input: position (three floats, object space).

float4x4 mvp;                        // object to clip space
float4 modcolor = { 1, 1, 1, 1 };

vertex_shader VsManip {
  void main() { gl_Position = mvp * vec4(vix_Position.xyz, 1.0); }
}

fragment_shader PsManip {
  void main() { vix_FragColor = modcolor; }
}

technique std {
  pass p0 {
    VertexShader = VsManip; PixelShader = PsManip;
    CullMode = None; AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
  }
}

technique pick {
  pass p0 {
    VertexShader = VsManip; PixelShader = PsManip;
    CullMode = None; AlphaBlendEnable = false;
  }
}
