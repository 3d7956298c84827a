#pragma once
// Shader sources, without their #version line: the renderer prefixes "#version 330 core" on
// desktop and "#version 300 es" plus default precisions on phones. Keep them inside the common
// subset of GLSL 3.30 and GLSL ES 3.00.

namespace rts::client::shaders {

// Shapes are drawn instanced: each instance brings its model matrix (locations 3 to 6) and its
// colour (7). Single meshes (terrain, water, batches) leave those arrays off and set the generic
// attribute values instead. Both lit programs' vertex stages start with these.
inline constexpr const char* kInstanceInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aInstanceColor;
uniform mat4 uViewProj;

// For rotation times scale the inverse transpose is M S^-2: divide by the squared axis lengths
// instead of inverting a matrix per vertex.
vec3 worldNormal(mat4 model, vec3 normal) {
  mat3 m = mat3(model);
  vec3 axes = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  return m * (normal / max(axes, vec3(1e-8)));
}
mat4 instanceModel() { return mat4(aModel0, aModel1, aModel2, aModel3); }
// The vertex's colour times the instance's, made linear once a vertex, not once a fragment:
// (a b)^2.2 = a^2.2 b^2.2, so a texel can be linearised on its own and multiplied in.
vec4 linearColour() {
  vec4 srgb = aColor * aInstanceColor;
  return vec4(pow(max(srgb.rgb, vec3(0.0)), vec3(2.2)), srgb.a);
}
)";

// Colours arrive in sRGB and are lit in linear space (the vertex stage and the renderer convert
// them: the software renderers phones fall back on pay for every operation of every fragment).
// The sun is a directional light; the ambient blends a sky and a ground colour by how much a
// surface faces up, which is most of what makes flat-shaded shapes read well from an RTS camera.
// The stage that lights (a fragment's or a vertex's) starts with these.
inline constexpr const char* kLight = R"(
uniform float uLit;
uniform float uFog;
uniform vec3 uTowardSun;
uniform vec3 uSunColor;       // these four linear already
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform float uAmbient;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
uniform vec3 uCameraPos;

vec3 toDisplay(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
// A filmic shoulder (Narkowicz's fit of ACES): bright saturated colours keep their shading
// instead of clipping flat.
vec3 toneMap(vec3 c) {
  c *= 1.25;
  return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
}
vec3 sunAndSky(vec3 colour, vec3 n) {
  float sun = max(dot(n, uTowardSun), 0.0);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) * uAmbient;
  return colour * (ambient + uSunColor * sun);
}
vec3 fogged(vec3 colour, vec3 worldPos) {
  float distanceToEye = distance(uCameraPos, worldPos);
  float fog = clamp((distanceToEye - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0);
  return mix(colour, uFogColor, fog * uFogParams.z * uFog);
}
)";

// Follows kInstanceInputs.
inline constexpr const char* kLitVertex = R"(
layout(location = 8) in vec2 aUv;
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
  mat4 model = instanceModel();
  vec4 world = model * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  vNormal = worldNormal(model, aNormal);
  vColor = linearColour();
  vUv = aUv;
  gl_Position = uViewProj * world;
}
)";

// Follows kLight.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
uniform float uTextured;
uniform float uWater;
uniform float uTime;
out vec4 fragColor;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

void main() {
  vec4 base = vColor;
  if (uTextured > 0.5) {
    vec4 texel = texture(uTexture, vUv);
    base *= vec4(toLinear(texel.rgb), texel.a);
  }
  vec3 colour = base.rgb;
  float alpha = base.a;
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = normalize(uCameraPos - vWorldPos);
  if (uWater > 0.5) {
    // Small fixed ripples so the sun glints instead of mirroring one flat colour.
    vec2 p = vWorldPos.xz;
    n = normalize(n + vec3(0.06 * sin(p.x * 0.9 + p.y * 0.35 + uTime * 1.3), 0.0,
                           0.06 * cos(p.y * 0.8 - p.x * 0.25 + uTime * 1.1)));
  }
  bool lit = uLit > 0.5;
  if (lit) colour = sunAndSky(colour, n);
  if (uWater > 0.5) {
    float facing = max(dot(n, toEye), 0.0);
    float fresnel = pow(1.0 - facing, 4.0);
    vec3 halfway = normalize(uTowardSun + toEye);
    float glint = pow(max(dot(n, halfway), 0.0), 120.0);
    colour = mix(colour, uSkyAmbient, fresnel * 0.6) + uSunColor * glint * 0.9;
    alpha = mix(alpha, 1.0, fresnel);
  }
  colour = fogged(colour, vWorldPos);
  if (lit) colour = toneMap(colour);
  fragColor = vec4(toDisplay(colour), alpha);
}
)";

// The same light, worked out once a vertex instead of once a fragment, for untextured shapes
// that are not water. Their faces are flat or nearly so (a crowd's boxes and five-sided parts),
// so a vertex's colour is the face's: the software renderers pay for a tiny triangle's shading in
// blocks of sixteen pixels or more, and for each of its vertices once. Follows kInstanceInputs
// and kLight.
inline constexpr const char* kShadedVertex = R"(
out vec4 vColor;
void main() {
  mat4 model = instanceModel();
  vec4 world = model * vec4(aPosition, 1.0);
  vec3 n = normalize(worldNormal(model, aNormal));
  vec4 base = linearColour();
  vec3 colour = base.rgb;
  bool lit = uLit > 0.5;
  if (lit) colour = sunAndSky(colour, n);
  colour = fogged(colour, world.xyz);
  if (lit) colour = toneMap(colour);
  vColor = vec4(toDisplay(colour), base.a);
  gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kShadedFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// A unit's ring or soft shadow on the ground: one quad, the shape worked out a fragment (a disc
// or ring drawn with facets costs a dozen triangles or more, and a crowd has one of each under
// every unit). The quad is the unit quad (x and z in [-0.5, 0.5]); unlit and fogged as the shaded
// program draws flat shapes. Follows kInstanceInputs and kLight.
inline constexpr const char* kMarkVertex = R"(
out vec4 vColor;
out vec2 vAt;
void main() {
  vec4 world = instanceModel() * vec4(aPosition, 1.0);
  vec4 base = linearColour();
  vColor = vec4(toDisplay(fogged(base.rgb, world.xyz)), base.a);
  vAt = aPosition.xz * 2.0;  // the rim at 1
  gl_Position = uViewProj * world;
}
)";

// A ring (uRing 1) from uInner of the radius to the rim, its edges a pixel soft; or a shadow,
// darkest at the centre and fading to nothing at the rim. Below uAlphaCut nothing is drawn.
inline constexpr const char* kMarkFragment = R"(
in vec4 vColor;
in vec2 vAt;
uniform float uRing;
uniform float uInner;
uniform float uAlphaCut;
out vec4 fragColor;
void main() {
  float r = length(vAt);
  float a;
  if (uRing > 0.5) {
    float edge = max(fwidth(r), 1e-4);
    a = clamp((r - uInner) / edge + 0.5, 0.0, 1.0) * clamp((1.0 - r) / edge + 0.5, 0.0, 1.0);
  } else {
    float q = 1.0 - min(r * r, 1.0);
    a = 0.38 * q * q;
  }
  a *= vColor.a;
  if (a < uAlphaCut) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

// A small model's picture (see sprites.h): a quad upright toward the eye, each instance bringing
// where the picture's plane passes (3), its corners in metres along the camera's right and the
// picture's up (4), its place in the atlas (5), the picture's up (6) and how far toward the eye
// its depth is pulled (7: half the model's depth, so it meets the ground and its neighbours as
// the model's front would). The corner comes in the position's x and y.
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aPlane;
layout(location = 4) in vec4 aRect;
layout(location = 5) in vec4 aUv;
layout(location = 6) in vec4 aUp;
layout(location = 7) in vec4 aToward;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uCameraPos;
uniform vec3 uFogParams;
out vec2 vUv;
out float vFog;
void main() {
  vec2 c = aPosition.xy;
  vec3 world = aPlane.xyz + uRight * mix(aRect.x, aRect.z, c.x) + aUp.xyz * mix(aRect.y, aRect.w, c.y);
  vec4 clip = uViewProj * vec4(world, 1.0);
  vec4 front = uViewProj * vec4(world + aToward.xyz, 1.0);
  gl_Position = vec4(clip.xy, front.z / front.w * clip.w, clip.w);
  vUv = mix(aUv.xy, aUv.zw, c);
  // The picture is lit already; the fog is the model's at its centre.
  float d = distance(uCameraPos, aPlane.xyz);
  vFog = clamp((d - uFogParams.x) / max(uFogParams.y - uFogParams.x, 0.001), 0.0, 1.0) * uFogParams.z;
}
)";

// The atlas holds colours as the resolve left them, multiplied by their coverage: divided out
// here, the coverage goes to the samples (alpha to coverage under multisampling), or, without
// it, below half a pixel's coverage nothing is drawn.
inline constexpr const char* kSpriteFragment = R"(
in vec2 vUv;
in float vFog;
uniform sampler2D uTexture;
uniform vec3 uFogDisplay;
uniform float uAlphaCut;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  if (t.a < uAlphaCut) discard;
  fragColor = vec4(mix(t.rgb / t.a, uFogDisplay, vFog), t.a);
}
)";

// A triangle that covers the screen; each pixel looks up its view direction for the gradient.
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float up = clamp(dir.y, 0.0, 1.0);
  fragColor = vec4(mix(uSkyHorizon, uSkyTop, pow(up, 0.55)), 1.0);
}
)";

}  // namespace rts::client::shaders
