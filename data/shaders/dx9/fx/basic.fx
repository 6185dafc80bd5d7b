// The basic material's effect: lit, textured, optionally skinned geometry.
//
// Vertex inputs: position, normal and texture coordinate 0 of every model
// format (V12N12T8I4W4, V12N12B12T8C4, V12N12B12T8I4W4); the skinned
// techniques also read the blend indices and the blend weights (bytes, 0 to
// 255). Binormal and colour inputs are not read.
//
// Lights: NumDirectionalLights entries of the light arrays, at most six. For
// entry i, DirectionalLightColor is the unit colour, DirectionalAttenA.x (or
// .z for a spot light) the intensity, DirectionalAttenK.x 1 for lights
// without a position (directional and head lights: they shine along
// DirectionalLightDir) and 0 for lights at DirectionalLightPos, whose reach
// fades linearly to zero at the distance 1 / DirectionalAttenK.z (a K of 0
// does not fade).
//
// The ambient light and the lights without a position depend on the normal
// alone: the vertex shader sums them at each vertex, which over a face of one
// normal is the sum the pixel would make. Only the lights at a position,
// whose reach changes across a face, are summed per pixel; which slots those
// are depends on the light arrays alone, so the vertex shader lists them once
// (a flat output) and no pixel works the list out again.
//
// NumPositionLights, how many of the bound lights have a position, picks the
// lit techniques' pixel stage: a software rasteriser runs a loop's body at
// least once even when no pixel goes round it, so a draw without lights at a
// position takes a pixel stage that has no per-pixel light term at all.
//
// A software rasteriser reads a uniform in a pixel shader lane by lane, for
// every pixel; a flat input costs it less. The pixel shaders therefore take
// the modulation colour from the vertex shader (a flat output, the uniform's
// bits unchanged) instead of reading modcolor themselves.

float4x4 MatMV;
float4x4 MatP;
float4x4 WVPMatrix;
float4x4 VPMatrix;
float4x4 WMatrix;
float4x4 IWMatrix;
float4x4 VMatrix;
float4x4 DiffuseMapMatrix = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
float4x4 BoneMatrices[32];

texture DiffuseMap;
sampler2D DiffuseMapSampler = sampler_state {
  Texture = <DiffuseMap>;
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = Linear;
  AddressU = Wrap;
  AddressV = Wrap;
};

float4 modcolor = { 1, 1, 1, 1 };
float time;
float3 WCamLoc;
float4 AmbientLight;

int NumDirectionalLights;
int NumPositionLights;
float4 DirectionalLightColor[6];
float4 DirectionalLightDir[6];
float4 DirectionalLightPos[6];
float4 DirectionalAttenA[6];
float4 DirectionalAttenK[6];

glsl Skinning {
  // The position and normal in model space after the vertex's bones (blend
  // weights as bytes); a vertex whose weights are all zero keeps its own.
  void SkinVertex(vec3 inPosition, vec3 inNormal, vec4 boneIndices, vec4 boneWeights,
                  out vec4 position, out vec3 normal) {
    vec4 weights = boneWeights / 255.0;
    float total = weights.x + weights.y + weights.z + weights.w;
    if (total <= 0.0) {
      position = vec4(inPosition, 1.0);
      normal = inNormal;
      return;
    }
    weights /= total;
    ivec4 bones = clamp(ivec4(boneIndices + 0.5), 0, 31);
    vec4 p = vec4(inPosition, 1.0);
    vec4 n = vec4(inNormal, 0.0);
    position = vec4(0.0);
    vec4 skinnedNormal = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
      position += weights[k] * (BoneMatrices[bones[k]] * p);
      skinnedNormal += weights[k] * (BoneMatrices[bones[k]] * n);
    }
    position.w = 1.0;
    normal = skinnedNormal.xyz;
  }
}

glsl Lighting {
  // What light i adds at a point of that unit normal: along its direction
  // for a light without a position, from its position (fading with the
  // distance) otherwise.
  vec3 LightTerm(int i, vec3 worldPosition, vec3 n, bool positioned) {
    vec3 toLight;
    float fade = 1.0;
    float intensity = DirectionalAttenA[i].x + DirectionalAttenA[i].z;
    if (!positioned) {
      toLight = -DirectionalLightDir[i].xyz;
    } else {
      toLight = DirectionalLightPos[i].xyz - worldPosition;
      fade = max(0.0, 1.0 - length(toLight) * DirectionalAttenK[i].z);
    }
    float toLen = length(toLight);
    toLight = toLen > 0.0 ? toLight / toLen : vec3(0.0);
    return DirectionalLightColor[i].rgb * (intensity * fade * max(0.0, dot(n, toLight)));
  }

  vec3 UnitNormal(vec3 worldNormal) {
    float len = length(worldNormal);
    return len > 0.0 ? worldNormal / len : vec3(0.0);
  }

  // The slots of the bound lights of one kind (with a position or without),
  // in slot order, three bits each, and how many there are. Each slot is
  // tested at a constant index.
  int LightSlots(bool positioned, out int count) {
    int slots = 0;
    count = 0;
    for (int i = 0; i < 6; ++i) {
      float k = DirectionalAttenK[i].x;
      if (i < NumDirectionalLights && (positioned ? k <= 0.5 : k > 0.5)) {
        slots |= i << (3 * count);
        ++count;
      }
    }
    return slots;
  }

  // The sum with what the listed lights add, added in slot order. A software
  // rasteriser runs both sides of every branch for all pixels, but a loop
  // only as often as some pixel still goes round it: this one goes round
  // once per listed light (once with nothing to add when none is listed),
  // where a loop over all six slots would pay for each slot on every pixel.
  vec3 AddLights(vec3 sum, int slots, int count, vec3 worldPosition, vec3 n, bool positioned) {
    int k = 0;
    do {
      if (k < count)
        sum += LightTerm((slots >> (3 * k)) & 7, worldPosition, n, positioned);
      ++k;
    } while (k < count);
    return sum;
  }

  // The ambient light and the lights without a position (vertex shader).
  vec3 NormalLightSum(vec3 worldNormal) {
    int count;
    int slots = LightSlots(false, count);
    return AddLights(AmbientLight.rgb, slots, count, vec3(0.0), UnitNormal(worldNormal), false);
  }

  // The slots and the count of the lights at a position (vertex shader).
  ivec2 PositionLights() {
    int count;
    int slots = LightSlots(true, count);
    return ivec2(slots, count);
  }

  // What those lights add (fragment shader), from PositionLights' list.
  vec3 PositionLightSum(ivec2 lights, vec3 worldPosition, vec3 worldNormal) {
    return AddLights(vec3(0.0), lights.x, lights.y, worldPosition, UnitNormal(worldNormal), true);
  }
}

vertex_shader VsModColor {
  flat out vec4 vModColor;
  void main() {
    gl_Position = WVPMatrix * vec4(vix_Position.xyz, 1.0);
    vModColor = modcolor;
  }
}

vertex_shader VsModColorSkinned {
  flat out vec4 vModColor;
  void main() {
    vec4 position;
    vec3 normal;
    SkinVertex(vix_Position.xyz, vix_Normal.xyz, vix_BlendIndices, vix_BlendWeight, position, normal);
    gl_Position = WVPMatrix * position;
    vModColor = modcolor;
  }
}

fragment_shader PsModColor {
  flat in vec4 vModColor;
  void main() { vix_FragColor = vModColor; }
}

vertex_shader VsLambertTex {
  flat out ivec2 vPositionLights;
  flat out vec4 vModColor;
  out vec3 vWorldPosition;
  out vec3 vWorldNormal;
  out vec3 vNormalLight;
  out vec2 vUV;
  void main() {
    vec4 position = vec4(vix_Position.xyz, 1.0);
    gl_Position = WVPMatrix * position;
    vWorldPosition = (WMatrix * position).xyz;
    vWorldNormal = (WMatrix * vec4(vix_Normal.xyz, 0.0)).xyz;
    vNormalLight = NormalLightSum(vWorldNormal);
    vPositionLights = PositionLights();
    vModColor = modcolor;
    vUV = (DiffuseMapMatrix * vec4(vix_TexCoord0.xy, 0.0, 1.0)).xy;
  }
}

vertex_shader VsLambertTexSkinned {
  flat out ivec2 vPositionLights;
  flat out vec4 vModColor;
  out vec3 vWorldPosition;
  out vec3 vWorldNormal;
  out vec3 vNormalLight;
  out vec2 vUV;
  void main() {
    vec4 position;
    vec3 normal;
    SkinVertex(vix_Position.xyz, vix_Normal.xyz, vix_BlendIndices, vix_BlendWeight, position, normal);
    gl_Position = WVPMatrix * position;
    vWorldPosition = (WMatrix * position).xyz;
    vWorldNormal = (WMatrix * vec4(normal, 0.0)).xyz;
    vNormalLight = NormalLightSum(vWorldNormal);
    vPositionLights = PositionLights();
    vModColor = modcolor;
    vUV = (DiffuseMapMatrix * vec4(vix_TexCoord0.xy, 0.0, 1.0)).xy;
  }
}

fragment_shader PsLambertTex {
  flat in ivec2 vPositionLights;
  flat in vec4 vModColor;
  in vec3 vWorldPosition;
  in vec3 vWorldNormal;
  in vec3 vNormalLight;
  in vec2 vUV;
  void main() {
    vec4 texel = texture(DiffuseMapSampler, vUV);
    vec3 light = vNormalLight + PositionLightSum(vPositionLights, vWorldPosition, vWorldNormal);
    vix_FragColor = vec4(texel.rgb * vModColor.rgb * light, texel.a * vModColor.a);
  }
}

// What a lit pixel takes when no light has a position: the vertices' sum.
fragment_shader PsLambertTexNormalLight {
  flat in vec4 vModColor;
  in vec3 vNormalLight;
  in vec2 vUV;
  void main() {
    vec4 texel = texture(DiffuseMapSampler, vUV);
    vix_FragColor = vec4(texel.rgb * vModColor.rgb * vNormalLight, texel.a * vModColor.a);
  }
}

// The lit pixel stage by NumPositionLights (0 to 6).
PixelShader PsLambertTexForms[7] = {
  PsLambertTexNormalLight, PsLambertTex, PsLambertTex, PsLambertTex, PsLambertTex, PsLambertTex, PsLambertTex
};

technique tek_modcolor
{
  pass p0
  {
    VertexShader = VsModColor;
    PixelShader = PsModColor;
  }
}

technique tek_modcolor_skinned
{
  pass p0
  {
    VertexShader = VsModColorSkinned;
    PixelShader = PsModColor;
  }
}

technique tek_lamberttex
{
  pass p0
  {
    VertexShader = VsLambertTex;
    PixelShader = (PsLambertTexForms[NumPositionLights]);
  }
}

technique tek_lamberttex_skinned
{
  pass p0
  {
    VertexShader = VsLambertTexSkinned;
    PixelShader = (PsLambertTexForms[NumPositionLights]);
  }
}
