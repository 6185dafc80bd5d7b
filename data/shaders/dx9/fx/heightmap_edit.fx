// The shader of the editor's height-map and sky views. "skytest" draws the
// sky sphere: the sky texture over the sphere's own coordinates, tinted by
// the modulation colour. One pass; the material binds the raster state.
// The sky covers the screen: its pixel shader takes the modulation colour
// from the vertex shader (a flat output, the uniform's bits unchanged),
// which a software rasteriser passes on for less than it costs to read a
// uniform in every pixel.
//
// Vertex inputs: position (three floats, object space), colour (0xAARRGGBB),
// texture coordinate 0 (two floats).

float4x4 MatM;
float4x4 MatMV;
float4x4 MatP;
float4x4 MatMVP;
float4 modcolor = { 1, 1, 1, 1 };
texture ColorMap;
sampler2D SkySampler = sampler_state {
  Texture = <ColorMap>; MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Wrap; AddressV = Wrap;
};

vertex_shader VsSky {
  out vec2 uv;
  flat out vec4 vModColor;
  void main() {
    // The sphere's coordinates run from 0 to 32767 across the image.
    uv = vix_TexCoord0.xy * (1.0 / 32767.0);
    gl_Position = MatMVP * vec4(vix_Position.xyz, 1.0);
    vModColor = modcolor;
  }
}

fragment_shader PsSky {
  in vec2 uv;
  flat in vec4 vModColor;
  void main() { vix_FragColor = texture(SkySampler, uv) * vModColor; }
}

technique skytest { pass p0 { VertexShader = VsSky; PixelShader = PsSky; } }
