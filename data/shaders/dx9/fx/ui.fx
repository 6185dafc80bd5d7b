// The user interface's built-in shader: flat, pixel-addressed widgets, lines,
// boxes, debug text and textured quads. Every technique has one pass; the
// materials bind the raster state themselves.
//
// Vertex inputs:
//   uidev_modcolor, ui_vtx, ui_vtxmod, uicircle:
//       position (two shorts or three floats, in pixels), colour (0xAARRGGBB),
//       texture coordinate 0 to 1 (uicircle)
//   uitext: position (two shorts, pixels), texel coordinate (two shorts, in
//       texels of ColorMap), colour word packed 0xAABBGGRR
//   uitextured, ui_modtex: position (three floats, pixels), colour
//       (0xAARRGGBB), texture coordinate 0 to 1; uitextured multiplies the
//       texel by the vertex colour and by ModColor, ui_modtex by ModColor
//
// The pixel shaders take ModColor from the vertex shader (a flat output, the
// uniform's bits unchanged): a software rasteriser reads a uniform in a pixel
// shader lane by lane for every pixel, and passes a flat input on for less.

float4x4 mvp;               // pixels to clip space
float4 ModColor = { 1, 1, 1, 1 };
texture ColorMap;
sampler2D ColorSampler = sampler_state {
  Texture = <ColorMap>; MinFilter = Point; MagFilter = Point; MipFilter = None;
  AddressU = Clamp; AddressV = Clamp;
};

vertex_shader VsFlat {
  vix_shade out vec4 colour;
  out vec2 uv;
  flat out vec4 vModColor;
  void main() {
    colour = vix_Color0;
    uv = vix_TexCoord0.xy;
    vModColor = ModColor;
    gl_Position = mvp * vec4(vix_Position.xy, 0.0, 1.0);
  }
}

// The debug font's glyphs: texel coordinates over the texture's size, and
// colour words whose lowest byte is red.
vertex_shader VsText {
  vix_shade out vec4 colour;
  out vec2 uv;
  void main() {
    colour = vix_Color0.bgra;
    uv = vix_TexCoord0.xy / vec2(textureSize(ColorSampler, 0));
    gl_Position = mvp * vec4(vix_Position.xy, 0.0, 1.0);
  }
}

fragment_shader PsModColor {
  flat in vec4 vModColor;
  void main() { vix_FragColor = vModColor; }
}

fragment_shader PsVertexColor {
  vix_shade in vec4 colour;
  void main() { vix_FragColor = colour; }
}

fragment_shader PsVertexModColor {
  vix_shade in vec4 colour;
  flat in vec4 vModColor;
  void main() { vix_FragColor = colour * vModColor; }
}

// A disc filling the quad: texels outside the circle through the quad's
// edge midpoints are dropped.
fragment_shader PsCircle {
  vix_shade in vec4 colour;
  in vec2 uv;
  flat in vec4 vModColor;
  void main() {
    vec2 d = uv * 2.0 - 1.0;
    if (dot(d, d) > 1.0)
      discard;
    vix_FragColor = colour * vModColor;
  }
}

fragment_shader PsTextured {
  vix_shade in vec4 colour;
  in vec2 uv;
  void main() { vix_FragColor = texture(ColorSampler, uv) * colour; }
}

// Tinted textured quads and text: the vertex colour times the modulation
// colour.
fragment_shader PsTexturedTinted {
  vix_shade in vec4 colour;
  in vec2 uv;
  flat in vec4 vModColor;
  void main() { vix_FragColor = texture(ColorSampler, uv) * colour * vModColor; }
}

fragment_shader PsModTextured {
  in vec2 uv;
  flat in vec4 vModColor;
  void main() { vix_FragColor = texture(ColorSampler, uv) * vModColor; }
}

technique uidev_modcolor { pass p0 { VertexShader = VsFlat; PixelShader = PsModColor; } }
technique ui_vtx { pass p0 { VertexShader = VsFlat; PixelShader = PsVertexColor; } }
technique ui_vtxmod { pass p0 { VertexShader = VsFlat; PixelShader = PsVertexModColor; } }
technique uicircle { pass p0 { VertexShader = VsFlat; PixelShader = PsCircle; } }
technique uitext { pass p0 { VertexShader = VsText; PixelShader = PsTextured; } }
technique uitextured { pass p0 { VertexShader = VsFlat; PixelShader = PsTexturedTinted; } }
technique ui_modtex { pass p0 { VertexShader = VsFlat; PixelShader = PsModTextured; } }
