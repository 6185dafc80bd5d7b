// The built-in shader of solid 3D geometry: flat, vertex and texture colours,
// the debug checker and particles. Every technique has one pass; the material
// binds the raster state itself.
//
// Vertex inputs: position (three floats, object space), colour (0xAARRGGBB),
// texture coordinate 0 (two floats); a technique reads only what it uses.
//
// The pixel shaders take modcolor from the vertex shader (a flat output, the
// uniform's bits unchanged): a software rasteriser reads a uniform in a pixel
// shader lane by lane for every pixel, and passes a flat input on for less.

float4x4 MatM;    // object to world
float4x4 MatMV;   // object to view
float4x4 MatP;    // view to clip space
float4x4 MatMVP;  // object to clip space
float4 modcolor = { 1, 1, 1, 1 };
texture ColorMap;
texture ColorMap2;
sampler2D ColorSampler = sampler_state {
  Texture = <ColorMap>; MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Wrap; AddressV = Wrap;
};
sampler2D ColorSampler2 = sampler_state {
  Texture = <ColorMap2>; MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Wrap; AddressV = Wrap;
};

vertex_shader VsSolid {
  vix_shade out vec4 colour;
  out vec2 uv;
  out vec3 world;
  flat out vec4 vModColor;
  void main() {
    colour = vix_Color0;
    vModColor = modcolor;
    uv = vix_TexCoord0.xy;
    world = (MatM * vec4(vix_Position.xyz, 1.0)).xyz;
    gl_Position = MatMVP * vec4(vix_Position.xyz, 1.0);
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

fragment_shader PsTexColor {
  in vec2 uv;
  flat in vec4 vModColor;
  void main() { vix_FragColor = texture(ColorSampler, uv) * vModColor; }
}

fragment_shader PsTexVertexColor {
  vix_shade in vec4 colour;
  in vec2 uv;
  void main() { vix_FragColor = texture(ColorSampler, uv) * colour; }
}

// World-space cells of one unit alternate between the colour and half of it.
fragment_shader PsChecker {
  in vec3 world;
  flat in vec4 vModColor;
  void main() {
    vec3 cell = floor(world);
    float odd = mod(cell.x + cell.y + cell.z, 2.0);
    vix_FragColor = vec4(vModColor.rgb * (1.0 - 0.5 * odd), vModColor.a);
  }
}

// Particles: the first texture tinted by the vertex colour and the
// modulation colour, over the sprite's own coordinates when drawn as points.
fragment_shader PsParticle {
  vix_shade in vec4 colour;
  in vec2 uv;
  flat in vec4 vModColor;
  void main() { vix_FragColor = texture(ColorSampler, vix_SpriteCoord(uv)) * colour * vModColor; }
}

technique vtxmodcolor { pass p0 { VertexShader = VsSolid; PixelShader = PsVertexModColor; } }
technique vtxcolor { pass p0 { VertexShader = VsSolid; PixelShader = PsVertexColor; } }
technique texcolor { pass p0 { VertexShader = VsSolid; PixelShader = PsTexColor; } }
technique texvtxcolor { pass p0 { VertexShader = VsSolid; PixelShader = PsTexVertexColor; } }
technique modcolor { pass p0 { VertexShader = VsSolid; PixelShader = PsModColor; } }
technique checker3d { pass p0 { VertexShader = VsSolid; PixelShader = PsChecker; } }
technique particle { pass p0 { VertexShader = VsSolid; PixelShader = PsParticle; } }
