#include "client/renderer.h"

#include <fmt/format.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <unordered_map>

#include "client/gl.h"
#include "client/shaders.h"
#include "client/sprites.h"

namespace rts::client {

using namespace gl;

namespace {

/// Per-instance data of a shape draw: model matrix columns and colour (attributes 3 to 7).
struct Instance {
  Mat4 model;
  Vec4 color;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLuint instances = 0;  ///< instance buffer, for the shapes only
  GLsizei indexCount = 0;

  void Upload(const MeshData& mesh, GLenum usage = GL_STATIC_DRAW) {
    if (!vao) {
      glGenVertexArrays(1, &vao);
      glGenBuffers(1, &vbo);
      glGenBuffers(1, &ibo);
      glBindVertexArray(vao);
      glBindBuffer(GL_ARRAY_BUFFER, vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
      const auto stride = static_cast<GLsizei>(sizeof(Vertex));
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, normal)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, color)));
      glEnableVertexAttribArray(8);
      glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.data(), usage);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), usage);
    indexCount = static_cast<GLsizei>(mesh.indices.size());
    glBindVertexArray(0);
  }
  /// Adds the instance attributes to the vertex array (shapes drawn many at a time).
  void EnableInstancing() {
    glGenBuffers(1, &instances);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    for (GLuint i = 0; i < 5; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(i * sizeof(Vec4)));
      glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
  }
  /// One mesh (or `count` indices of it from `first`) with a model matrix and colour given as
  /// generic attribute values.
  void Draw(const Mat4& model, Color color, GLsizei first = 0, GLsizei count = -1) const {
    if (!vao || indexCount == 0) return;
    glBindVertexArray(vao);
    for (int c = 0; c < 4; ++c)
      glVertexAttrib4f(3 + c, model[c].x, model[c].y, model[c].z, model[c].w);
    glVertexAttrib4f(7, color.r, color.g, color.b, color.a);
    glDrawElements(
        GL_TRIANGLES, count < 0 ? indexCount : count, GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)));
  }
  void DrawInstanced(const std::vector<Instance>& list) const {
    if (!vao || indexCount == 0 || list.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)),
                 list.data(), GL_STREAM_DRAW);
    glBindVertexArray(vao);
    glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(list.size()));
  }
  void Release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (instances) glDeleteBuffers(1, &instances);
    vao = vbo = ibo = instances = 0;
    indexCount = 0;
  }
};

GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = fmt::format("{} shader does not compile: {}",
                        stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const std::string& vertex, const std::string& fragment, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = fmt::format("shader program does not link: {}", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void SetVec3(GLint location, Vec3 v) { glUniform3f(location, v.x, v.y, v.z); }
/// An sRGB colour as the shaders light it (their own conversion, done once a frame).
Vec3 ToLinear(Vec3 c) { return glm::pow(glm::max(c, Vec3{0}), Vec3{2.2f}); }
void SetMat4(GLint location, const Mat4& m) {
  glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
}

/// How finely a round shape is drawn: by its radius on screen. The software renderers phones
/// fall back on, and this machine's, pay for every triangle on the calling thread.
enum class Detail : std::uint8_t { Full, Coarse, Tiny };

struct ShapeDraw {
  Shape shape;
  Mat4 model;
  Color color;
  TextureId texture;
  Detail detail = Detail::Full;  ///< by its size on screen
  float depth = 0;               ///< distance along the view (clip w), for drawing nearest first
};

/// Bounding-sphere radius of the unit shape placed by `model`.
float ShapeRadius(const Mat4& model) {
  return 0.5f * std::sqrt(glm::dot(Vec3{model[0]}, Vec3{model[0]}) +
                          glm::dot(Vec3{model[1]}, Vec3{model[1]}) +
                          glm::dot(Vec3{model[2]}, Vec3{model[2]}));
}

/// Half the longest side of the unit shape placed by `model`: how big it looks, where the
/// bounding sphere (for culling, safe) makes a round part look almost twice its size.
float ShapeHalfExtent(const Mat4& model) {
  return 0.5f * std::sqrt(std::max({glm::dot(Vec3{model[0]}, Vec3{model[0]}),
                                    glm::dot(Vec3{model[1]}, Vec3{model[1]}),
                                    glm::dot(Vec3{model[2]}, Vec3{model[2]})}));
}

/// Below this radius on screen (pixels) a round shape's facets cannot be told from a smooth
/// surface, and a unit's dozen parts would otherwise cost thousands of triangles each.
constexpr float kCoarseBelowPixels = 20;
/// Below this a round part (a head, a shield's boss, a body in a crowd) shows as a dozen pixels
/// or fewer: a handful of facets draws the same outline, as a model drawn whole has them.
constexpr float kTinyBelowPixels = 9;
/// Below this radius on screen a shape covers a pixel or two at most: a buckle or a berry far
/// away. Leaving it out cannot be seen; drawing it costs as much as a body.
constexpr float kDropBelowPixels = 1.25f;

/// A run of the ground batch's indices that shares one texture.
struct GroundRun {
  GLsizei first, count;
  TextureId texture;
};

struct ShadowDraw {
  Vec3 base;
  float radius, height;
};

struct BarDraw {
  Vec3 anchor;
  Vec2 pixels;
  float fill;
  Color fillColor, backColor;
  float depth;
};

Vec4 ToVec4(Color c) { return {c.r, c.g, c.b, c.a}; }

/// A soft shadow's colour at a point of the unit disc: darkest at the centre, fading to nothing
/// at the rim.
Vec4 ShadowColour(Vec3 onDisc) {
  const float r = glm::length(Vec2{onDisc.x, onDisc.z}) * 2;  // 0 centre, 1 rim
  return {0.05f, 0.07f, 0.03f, 0.38f * (1 - r * r) * (1 - r * r)};
}

/// The parts of a small model that hang from one joint, as one mesh in the model's space: each
/// round part with a handful of facets, in its own colour (the instance brings white), without
/// the faces that look straight down (a camera over the field never sees them) and without parts
/// too small to cover a pixel when the model stands `pixels` tall (its longest side `size`).
/// For a picture of the model (`picture`) every part and face is kept, the round ones as finely
/// as the part-by-part drawing has them at such sizes (its coarse detail): a picture is shown up
/// to kSpritePixels tall, and a walking crowd makes dozens a frame.
MeshData MergeSmallModel(const std::vector<Renderer::ModelPart>& parts, std::uint8_t joint,
                         float size, float pixels, bool picture = false) {
  static const MeshData box = MakeBox(), sphere = MakeSphere(3, 5), cylinder = MakeCylinder(5),
                        cone = MakeCone(5), fineSphere = MakeSphere(5, 8),
                        fineCylinder = MakeCylinder(8), fineCone = MakeCone(8);
  MeshData out;
  const float toPixels = size > 0 ? pixels / size : 0;
  for (const Renderer::ModelPart& p : parts) {
    if (p.joint != joint || (!picture && ShapeRadius(p.local) * toPixels < kDropBelowPixels))
      continue;
    MeshData capsule;
    const MeshData* shape = &box;
    switch (p.shape) {
      case Shape::Sphere:
        shape = picture ? &fineSphere : &sphere;
        break;
      case Shape::Cylinder:
        shape = picture ? &fineCylinder : &cylinder;
        break;
      case Shape::Cone:
        shape = picture ? &fineCone : &cone;
        break;
      case Shape::Capsule: {
        const float width = std::max(glm::length(Vec3{p.local[0]}), glm::length(Vec3{p.local[2]}));
        const float aspect = width > 0 ? glm::length(Vec3{p.local[1]}) / width : 1;
        capsule =
            picture ? MakeCapsule(std::clamp(aspect, 1.f, 8.f), 8, 2) : MakeCapsule(aspect, 5, 2);
        shape = &capsule;
        break;
      }
      default: break;
    }
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(p.local)));
    const Vec4 colour = ToVec4(p.color);
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    for (const Vertex& v : shape->vertices) {
      const Vec3 n = normals * v.normal;
      out.vertices.push_back({Vec3{p.local * Vec4{v.position, 1}},
                              glm::length(n) > 0 ? glm::normalize(n) : Vec3{0, 1, 0},
                              v.color * colour, v.uv});
    }
    for (std::size_t i = 0; i + 2 < shape->indices.size(); i += 3) {
      const std::uint32_t a = base + shape->indices[i], b = base + shape->indices[i + 1],
                          c = base + shape->indices[i + 2];
      const Vec3 n = out.vertices[a].normal + out.vertices[b].normal + out.vertices[c].normal;
      if (!picture && glm::length(n) > 0 && glm::normalize(n).y < -0.7f) continue;
      out.indices.insert(out.indices.end(), {a, b, c});
    }
  }
  return out;
}

}  // namespace

/// What the shaders do to a lit colour at the end (their toneMap, then toDisplay), for colours the
/// renderer hands a shader already lit.
Vec3 ToneMapped(Vec3 c) {
  c *= 1.25f;
  c = glm::clamp((c * (2.51f * c + 0.03f)) / (c * (2.43f * c + 0.59f) + 0.14f), Vec3{0}, Vec3{1});
  return glm::pow(c, Vec3{1 / 2.2f});
}

struct Renderer::Impl {
  bool ready = false;
  GLuint lit = 0, shaded = 0, sky = 0, emptyVao = 0;
  struct Uniforms {
    GLint viewProj, isLit, water, fog, textured, sampler, time, towardSun, sunColor, skyAmbient,
        groundAmbient, ambient, fogColor, fogParams, cameraPos;
  };
  /// The lit program's and the shaded one's (see shaders.h; -1 where a program has none), and the
  /// one in use.
  Uniforms litUniforms{}, shadedUniforms{}, u{};
  /// Untextured draws lit once a vertex (`shaded`), or the rest once a fragment (`lit`).
  void UseProgram(bool perVertex) {
    const GLuint program = perVertex ? shaded : lit;
    if (program == inUse) return;
    inUse = program;
    glUseProgram(program);
    u = perVertex ? shadedUniforms : litUniforms;
    UseLit(litState.x, litState.y, litState.z);  // what was asked carries over
  }
  Vec3 litState{1, 0, 1};  ///< the last UseLit's
  GLuint inUse = 0;        ///< the lit or shaded program in use; 0 once another took over
  struct {
    GLint invViewProj, cameraPos, skyTop, skyHorizon;
  } s{};
  /// The shapes at each detail; the lower ones only for the round shapes (the flat ones and the
  /// box are cheap already, and draw from the full set).
  std::array<std::array<GpuMesh, static_cast<std::size_t>(Shape::Count)>, 3> meshes;
  GpuMesh terrain, water, bars, groundBatch;
  bool hasWater = false;
  float waterLevel = 0;
  Color waterColor;
  bool hasGrid = false;
  HeightGrid grid;
  // CPU copies of the flat shapes, dense enough to bend over the ground; small ones (a unit's
  // ring or shadow) need far fewer vertices, and there are many of them.
  MeshData groundDisc = MakeDisc(48, 10), groundRing = MakeRing(0.85f, 64),
           groundQuad = MakeQuad(8);
  MeshData smallDisc = MakeDisc(18, 2), smallRing = MakeRing(0.85f, 24), smallQuad = MakeQuad(1);
  // And the same a few pixels across, as under a crowd seen from afar: a ring and a shadow under
  // each of 2000 units would otherwise outnumber the triangles of the units themselves.
  MeshData tinyDisc = MakeDisc(8, 2), tinyRing = MakeRing(0.85f, 10);
  /// And in between, as under a crowd at the usual zoom. A shadow under a unit need not follow
  /// the ground between its centre and rim: it is soft, and a metre or two across.
  MeshData tinyShadow = MakeDisc(8, 1), unitShadow = MakeDisc(10, 1), unitRing = MakeRing(0.85f, 12);
  /// Below this radius on screen a unit's ring and shadow are drawn from those.
  static constexpr float kUnitGroundPixels = 24;
  /// The small shadows and opaque rings of a crowd, drawn instanced (listed by detail: tiny,
  /// unit, small) on the plane of the ground under their centres: bending each over the ground
  /// vertex by vertex costs a dozen ground samples apiece and a fresh upload every frame. Each is
  /// one quad, its shape worked out a fragment by the mark program (see shaders.h).
  GpuMesh shadowMark, ringMark;
  std::array<std::vector<Instance>, 3> shadowLists, ringLists;
  GLuint markProgram = 0;
  struct {
    GLint viewProj, cameraPos, fogColor, fogParams, fog, ring, inner, alphaCut;
  } mu{};
  /// Below this radius on screen a ground shape is drawn from the tiny set.
  static constexpr float kTinyGroundPixels = 8;
  /// Pixels on screen of a metre at `at` (across the view, under the view's projection).
  float PixelsPerMetre(Vec3 at) const {
    const float w = frame.orthographic ? 1.f : std::max((viewProj * Vec4{at, 1}).w, 1e-3f);
    return frame.viewport.w / (2 * frame.halfHeight) / w;
  }

  FrameView frame;
  Lighting lighting;
  Mat4 view{1}, projection{1}, viewProj{1};
  Frustum frustum = Frustum::Of(Mat4{1});
  float time = 0;

  std::vector<ShapeDraw> opaque, ground, seeThrough;
  std::vector<ShadowDraw> shadows;
  std::vector<BarDraw> barQueue;
  MeshData barMesh, groundMesh;
  struct Batch {
    GpuMesh* mesh = nullptr;
    std::vector<Instance> list;
  };
  std::map<std::pair<int, TextureId>, Batch> batches;  ///< by (mesh key, texture); see DrawBatched
  Batch* last = nullptr;  ///< the batch the previous draw went to, within one DrawBatched
  std::pair<int, TextureId> lastKey;
  /// A frame's draws by distance, as (distance, index): sorting the draws themselves would move
  /// a hundred bytes for each of a crowd's twenty thousand parts many times over.
  std::vector<std::pair<float, std::uint32_t>> order;
  /// Merged small models by key, each with this frame's instances; drawn in key order.
  struct SmallModel {
    std::vector<GpuMesh> pieces;  ///< a mesh for each joint (see DrawSmallModel)
    /// The same with every part and face, for its pictures, and their corners, to frame one.
    std::vector<GpuMesh> pictured;
    std::vector<std::vector<Vec3>> points;
    float size = 0;  ///< its longest side when first drawn: its pictures' scale
    struct Queued {
      float depth;  ///< distance along the view
      std::uint32_t first;  ///< its joints' matrices in `joints`
    };
    std::vector<Queued> queued;
    std::vector<Mat4> joints;  ///< this frame's, `jointCount` for each instance queued
    std::size_t jointCount = 0;
    std::vector<Instance> list;
  };
  std::map<std::uint64_t, SmallModel> smallModels;

  // Pictures of small models (see sprites.h). Each is made by drawing the model's pieces (every
  // part and face kept) into a multisampled target, resolved, then copied into the atlas, where it stays until its
  // shelf is wanted for new pictures (when the atlas is full, the shelf drawn from longest ago is
  // emptied) or the camera turns or the light changes (all go then: they are lit).
  bool useSprites = true;
  bool spritesReady = false;  ///< the atlas and the targets are up
  GLuint spriteProgram = 0;
  struct {
    GLint viewProj, right, cameraPos, fogParams, fogDisplay, alphaCut, sampler;
  } su{};
  static constexpr int kAtlasSize = 2048, kCaptureSize = 512;
  static constexpr int kSpritePad = 2;  ///< empty texels round each picture's rectangle
  /// Pictures made in a frame at most: a crowd seen anew takes a few frames to become pictures.
  static constexpr int kCapturesPerFrame = 64;
  GLuint atlas = 0, atlasFbo = 0;
  GLuint captureFbo = 0, captureColour = 0, captureDepth = 0;  ///< multisampled when it can be
  GLuint resolveFbo = 0, resolveTexture = 0;  ///< the capture resolved, when multisampled
  ShelfPacker atlasSpace{kAtlasSize, kAtlasSize}, captureSpace{kCaptureSize, kCaptureSize};
  struct Sprite {
    Vec4 uv;    ///< u0, v0, u1, v1 in the atlas
    Vec4 rect;  ///< metres along the right and the picture's up from the model's origin
    float depthCentre, halfDepth;  ///< metres along the view from the model's origin
    int shelf;                     ///< its shelf in the atlas
  };
  std::unordered_map<std::uint64_t, Sprite> sprites;  ///< by look; only looked up
  struct Capture {
    std::uint64_t key;  ///< the look it is the picture of
    SmallModel* model;
    std::vector<Mat4> pose;
    Mat4 project;              ///< the model's upright frame to the capture's clip space
    Vec3 sun;                  ///< toward the sun in that frame
    int cx, cy, ax, ay, w, h;  ///< its place in the capture target and in the atlas
  };
  std::vector<Capture> captures;  ///< this frame's, made before anything is drawn
  std::vector<Instance> spriteQuads;  ///< this frame's, in the order queued
  /// (distance, index) of each, sorted at the draw as the opaque shapes' order is.
  std::vector<std::pair<float, std::uint32_t>> spriteOrder;
  std::vector<Instance> spriteList;
  GLint samples = 0;  ///< of the framebuffer drawn into, read once a frame
  GpuMesh spriteQuad;
  std::vector<std::vector<std::uint64_t>> shelfKeys;  ///< the looks on each shelf of the atlas
  std::vector<std::uint64_t> shelfDrawn;              ///< the frame each shelf was last drawn from
  std::uint64_t spriteFrame = 0;
  void ForgetSprites() {
    sprites.clear();
    atlasSpace.Clear();
    shelfKeys.clear();
    shelfDrawn.clear();
  }
  /// A place in the atlas, emptying the shelf drawn from longest ago when it is full; false
  /// when every shelf that would take it is drawn from this frame.
  bool PlaceInAtlas(int w, int h, int& x, int& y, int& shelf);
  float atlasYaw = 0;  ///< the camera's turn the pictures were made for
  Lighting atlasLight;
  SpriteLook look;  ///< scratch, reused
  Vec3 cameraRight{1, 0, 0};
  float cameraYaw = 0;
  bool SpritesAllowed() const { return useSprites && spritesReady && !frame.orthographic; }
  void BeginSprites();
  /// Queues `m`'s picture for this look, making it if it is new and the budget allows; false
  /// when it cannot be drawn as a picture this frame.
  bool QueueSprite(SmallModel& m, std::uint64_t key, const Mat4* joints, std::size_t jointCount,
                   Vec3 centre, float toPixels, float depth, DrawStats& stats);
  const Sprite* MakeSprite(SmallModel& m);
  bool InitSprites(const std::string& prefix, std::string& error);
  void MakePictures();
  void DrawSprites(DrawStats& stats);
  // Capsules by height-to-width ratio in quarters (4 = round ends on a 1:1 capsule).
  std::map<int, GpuMesh> capsules;
  std::vector<GroundRun> groundRuns;
  std::vector<TextureId> textures;

  /// Capsules by ratio key plus kCapsuleDetail times their detail.
  static constexpr int kCapsuleDetail = 1000;
  GpuMesh& Capsule(int key) {
    GpuMesh& mesh = capsules[key];
    if (!mesh.vao) {
      const float aspect = static_cast<float>(key % kCapsuleDetail) / 4;
      switch (static_cast<Detail>(key / kCapsuleDetail)) {
        case Detail::Full: mesh.Upload(MakeCapsule(aspect)); break;
        case Detail::Coarse: mesh.Upload(MakeCapsule(aspect, 8, 2)); break;
        case Detail::Tiny: mesh.Upload(MakeCapsule(aspect, 5, 2)); break;
      }
      mesh.EnableInstancing();
    }
    return mesh;
  }
  GpuMesh& MeshOf(Shape shape, Detail detail) {
    const auto i = static_cast<std::size_t>(shape);
    GpuMesh& m = meshes[static_cast<std::size_t>(detail)][i];
    return m.vao ? m : meshes[0][i];
  }
  /// The mesh a draw uses: the shape's at its detail, or a capsule made for its ratio.
  GpuMesh& MeshOf(const ShapeDraw& d) {
    if (d.shape == Shape::Capsule)
      return Capsule(CapsuleKey(d.model) + static_cast<int>(d.detail) * kCapsuleDetail);
    return MeshOf(d.shape, d.detail);
  }
  static int CapsuleKey(const Mat4& model) {
    const float width = std::max(glm::length(Vec3{model[0]}), glm::length(Vec3{model[2]}));
    const float aspect = width > 0 ? glm::length(Vec3{model[1]}) / width : 1;
    return static_cast<int>(std::lround(std::clamp(aspect, 1.f, 8.f) * 4));
  }

  ~Impl() {
    if (!ready) return;
    for (auto& set : meshes)
      for (auto& m : set) m.Release();
    for (auto& [key, m] : capsules) m.Release();
    for (auto& [key, m] : smallModels) {
      for (auto& piece : m.pieces) piece.Release();
      for (auto& piece : m.pictured) piece.Release();
    }
    shadowMark.Release();
    ringMark.Release();
    if (markProgram) glDeleteProgram(markProgram);
    spriteQuad.Release();
    for (GLuint fbo : {atlasFbo, captureFbo, resolveFbo})
      if (fbo) glDeleteFramebuffers(1, &fbo);
    for (GLuint rbo : {captureColour, captureDepth})
      if (rbo) glDeleteRenderbuffers(1, &rbo);
    for (GLuint texture : {atlas, resolveTexture})
      if (texture) glDeleteTextures(1, &texture);
    if (spriteProgram) glDeleteProgram(spriteProgram);
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    terrain.Release();
    water.Release();
    bars.Release();
    groundBatch.Release();
    glDeleteProgram(lit);
    glDeleteProgram(shaded);
    glDeleteProgram(sky);
    glDeleteVertexArrays(1, &emptyVao);
  }

  void UseLit(float isLit, float waterSheen, float fog) {
    litState = {isLit, waterSheen, fog};
    glUniform1f(u.isLit, isLit);
    glUniform1f(u.water, waterSheen);
    glUniform1f(u.fog, fog);
  }
  /// Draws `draws` grouped by mesh and texture, one instanced call for each, keeping submission
  /// order within a group.
  void DrawBatched(const std::vector<ShapeDraw>& draws, DrawStats& stats) {
    order.clear();
    for (std::size_t i = 0; i < draws.size(); ++i) order.push_back({0.f, static_cast<std::uint32_t>(i)});
    DrawBatched(draws, order, stats);
  }
  /// The same in the order given (indices into `draws`).
  void DrawBatched(const std::vector<ShapeDraw>& draws,
                   const std::vector<std::pair<float, std::uint32_t>>& inOrder, DrawStats& stats) {
    for (auto& [key, b] : batches) b.list.clear();
    for (const auto& [depth, index] : inOrder) {
      const ShapeDraw& d = draws[index];
      // Keys: capsules by ratio and detail from 10000, the other shapes by detail and shape.
      const int detail = static_cast<int>(d.detail);
      const int key = d.shape == Shape::Capsule
                          ? 10000 + CapsuleKey(d.model) + detail * kCapsuleDetail
                          : detail * 50 + static_cast<int>(d.shape);
      // Runs of one key are common (a crowd's parts come in the same order unit after unit).
      if (!last || lastKey != std::pair{key, d.texture}) {
        lastKey = {key, d.texture};
        last = &batches[lastKey];
        if (!last->mesh) last->mesh = &MeshOf(d);
      }
      last->list.push_back({d.model, ToVec4(d.color)});
    }
    last = nullptr;
    for (auto& [key, b] : batches) {
      if (b.list.empty()) continue;
      UseProgram(key.second == 0);
      BindTexture(key.second);
      b.mesh->DrawInstanced(b.list);
      ++stats.drawCalls;
      stats.triangles += static_cast<long long>(b.mesh->indexCount / 3) *
                         static_cast<long long>(b.list.size());
    }
    BindTexture(0);
    UseProgram(false);
  }
  void BindTexture(TextureId texture) {
    glUniform1f(u.textured, texture ? 1.f : 0.f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  void BuildBars();
  /// Flat ground shapes go into one batch; the rest stay in `ground` as single draws.
  void BuildGroundBatch();
};

bool Renderer::Impl::InitSprites(const std::string& prefix, std::string& error) {
  spriteProgram = Link(prefix + shaders::kSpriteVertex, prefix + shaders::kSpriteFragment, error);
  if (!spriteProgram) return false;
  auto at = [&](const char* name) { return glGetUniformLocation(spriteProgram, name); };
  su = {at("uViewProj"),   at("uRight"),    at("uCameraPos"), at("uFogParams"),
        at("uFogDisplay"), at("uAlphaCut"), at("uTexture")};
  MeshData quad;
  for (Vec2 c : {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}})
    quad.vertices.push_back({{c.x, c.y, 0}, {0, 0, 1}});
  quad.indices = {0, 1, 2, 0, 2, 3};
  spriteQuad.Upload(quad);
  spriteQuad.EnableInstancing();

  auto texture = [](GLuint& id, int size) {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  auto complete = [](GLuint& fbo, auto attach) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    attach();
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  };
  GLint drawn = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  texture(atlas, kAtlasSize);
  bool ok = complete(atlasFbo, [&] {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlas, 0);
  });
  // The pictures are drawn multisampled, as the screen is, so their edges are as soft.
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const GLsizei samples = std::min(maxSamples, 4) >= 2 ? std::min(maxSamples, 4) : 0;
  ok = ok && complete(captureFbo, [&] {
         glGenRenderbuffers(1, &captureColour);
         glBindRenderbuffer(GL_RENDERBUFFER, captureColour);
         glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kCaptureSize,
                                          kCaptureSize);
         glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   captureColour);
         glGenRenderbuffers(1, &captureDepth);
         glBindRenderbuffer(GL_RENDERBUFFER, captureDepth);
         glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24,
                                          kCaptureSize, kCaptureSize);
         glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                   captureDepth);
         glBindRenderbuffer(GL_RENDERBUFFER, 0);
       });
  if (ok && samples > 0) {
    texture(resolveTexture, kCaptureSize);
    ok = complete(resolveFbo, [&] {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture,
                             0);
    });
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawn));
  // Without the targets every small model is drawn as its mesh, as before pictures.
  spritesReady = ok;
  return true;
}

void Renderer::Impl::BeginSprites() {
  // Pictures asked for in a frame that was never drawn were never made.
  for (const Capture& c : captures) sprites.erase(c.key);
  captures.clear();
  spriteQuads.clear();
  spriteOrder.clear();
  captureSpace.Clear();
  if (!SpritesAllowed()) return;
  // The camera's right and its turn about the vertical (from where it looks, or, looking
  // straight down, from its up).
  cameraRight = glm::normalize(Vec3{view[0][0], view[1][0], view[2][0]});
  const Vec4 far = glm::inverse(viewProj) * Vec4{0, 0, 1, 1};
  const Vec3 forward = glm::normalize(Vec3{far} / far.w - frame.eye);
  const Vec3 up{view[0][1], view[1][1], view[2][1]};
  cameraYaw = forward.x * forward.x + forward.z * forward.z > 0.01f
                  ? std::atan2(forward.x, forward.z)
                  : std::atan2(up.x, up.z);
  ++spriteFrame;
  auto sameLight = [](const Lighting& a, const Lighting& b) {
    return a.towardSun == b.towardSun && a.sunColor == b.sunColor && a.skyAmbient == b.skyAmbient &&
           a.groundAmbient == b.groundAmbient && a.ambientStrength == b.ambientStrength;
  };
  const bool stale =
      !sprites.empty() &&
      (std::abs(std::remainder(cameraYaw - atlasYaw, 2 * glm::pi<float>())) > 1e-3f ||
       !sameLight(lighting, atlasLight));
  if (stale) ForgetSprites();
  if (sprites.empty()) {
    atlasYaw = cameraYaw;
    atlasLight = lighting;
  }
}

namespace {

/// Where the eye looks at a picture `elevation` above its horizon under a camera turned `yaw`,
/// and the picture's up.
Vec3 Toward(float yaw, float elevation) {
  return {std::sin(yaw) * std::cos(elevation), -std::sin(elevation),
          std::cos(yaw) * std::cos(elevation)};
}
Vec3 UpOf(float yaw, float elevation) {
  return {std::sin(yaw) * std::sin(elevation), std::cos(elevation),
          std::cos(yaw) * std::sin(elevation)};
}

}  // namespace

bool Renderer::Impl::QueueSprite(SmallModel& m, std::uint64_t key, const Mat4* joints,
                                 std::size_t jointCount, Vec3 centre, float toPixels, float depth,
                                 DrawStats& stats) {
  LookOf(key, joints, jointCount, m.size, cameraYaw, frame.eye, centre, m.size * toPixels, look);
  const auto found = sprites.find(look.key);
  const Sprite* sprite = found != sprites.end() ? &found->second : MakeSprite(m);
  if (!sprite) return false;
  shelfDrawn[static_cast<std::size_t>(sprite->shelf)] = spriteFrame;
  if (found == sprites.end()) ++stats.spritesMade;
  const Vec3 toward = Toward(cameraYaw, look.elevation);
  Instance quad;
  quad.model[0] = Vec4{Vec3{joints[0][3]} + toward * sprite->depthCentre, 0};
  quad.model[1] = sprite->rect;
  quad.model[2] = sprite->uv;
  quad.model[3] = Vec4{UpOf(cameraYaw, look.elevation), 0};
  // Toward the eye by half the model's depth: the picture then meets the ground in front of its
  // feet as the model does, while a neighbour standing close behind still shows over its back.
  quad.color = Vec4{-toward * (sprite->halfDepth * 0.5f), 0};
  spriteOrder.push_back({depth, static_cast<std::uint32_t>(spriteQuads.size())});
  spriteQuads.push_back(quad);
  return true;
}

const Renderer::Impl::Sprite* Renderer::Impl::MakeSprite(SmallModel& m) {
  if (static_cast<int>(captures.size()) >= kCapturesPerFrame || m.size <= 0) return nullptr;
  // The picture's axes in the model's upright frame, turned as the look has it.
  const Mat4 back = Turn(-look.yaw);
  const Vec3 right{back * Vec4{cameraRight, 0}},
      up{back * Vec4{UpOf(cameraYaw, look.elevation), 0}},
      toward{back * Vec4{Toward(cameraYaw, look.elevation), 0}};
  Vec3 lo{1e30f}, hi{-1e30f};
  for (std::size_t j = 0; j < m.points.size() && j < look.pose.size(); ++j)
    for (const Vec3& p : m.points[j]) {
      const Vec3 q{look.pose[j] * Vec4{p, 1}};
      const Vec3 at{glm::dot(q, right), glm::dot(q, up), glm::dot(q, toward)};
      lo = glm::min(lo, at);
      hi = glm::max(hi, at);
    }
  if (!(lo.x <= hi.x)) return nullptr;
  // A texel of border all round, so filtering never reaches a neighbour.
  const float perMetre = static_cast<float>(look.pixels) / m.size;
  const int w = static_cast<int>(std::ceil((hi.x - lo.x) * perMetre)) + 2,
            h = static_cast<int>(std::ceil((hi.y - lo.y) * perMetre)) + 2;
  // And empty texels round it: a pixel on the quad's edge is shaded at its centre, which may lie
  // outside the quad, where its texture coordinates reach past the picture.
  int cx = 0, cy = 0, ax = 0, ay = 0, shelf = 0;
  if (!captureSpace.Place(w + 2 * kSpritePad, h + 2 * kSpritePad, cx, cy)) return nullptr;
  if (!PlaceInAtlas(w + 2 * kSpritePad, h + 2 * kSpritePad, ax, ay, shelf)) return nullptr;
  cx += kSpritePad;
  cy += kSpritePad;
  ax += kSpritePad;
  ay += kSpritePad;
  const Vec2 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
  const Vec2 half{static_cast<float>(w) / (2 * perMetre), static_cast<float>(h) / (2 * perMetre)};
  const float depthCentre = (lo.z + hi.z) / 2, halfDepth = (hi.z - lo.z) / 2 + 0.01f * m.size;
  // The model's upright frame straight to the capture's clip space: x and y across the
  // picture's rectangle, depth across the model's.
  Mat4 project{0};
  for (int c = 0; c < 3; ++c) {
    project[c][0] = right[c] / half.x;
    project[c][1] = up[c] / half.y;
    project[c][2] = toward[c] / halfDepth;
  }
  project[3] = Vec4{-mid.x / half.x, -mid.y / half.y, -depthCentre / halfDepth, 1};
  captures.push_back({look.key, &m, look.pose, project,
                      Vec3{back * Vec4{glm::normalize(lighting.towardSun), 0}}, cx, cy, ax, ay, w,
                      h});
  const float texel = 1.f / kAtlasSize;
  Sprite& sprite = sprites[look.key];
  sprite = {Vec4{ax * texel, ay * texel, (ax + w) * texel, (ay + h) * texel},
            Vec4{mid.x - half.x, mid.y - half.y, mid.x + half.x, mid.y + half.y}, depthCentre,
            halfDepth, shelf};
  shelfKeys[static_cast<std::size_t>(shelf)].push_back(look.key);
  return &sprite;
}

bool Renderer::Impl::PlaceInAtlas(int w, int h, int& x, int& y, int& shelf) {
  if (!atlasSpace.Place(w, h, x, y, shelf)) {
    int oldest = -1;
    for (int i = 0; i < atlasSpace.shelves(); ++i)
      if (shelfDrawn[static_cast<std::size_t>(i)] < spriteFrame && atlasSpace.Fits(i, w, h) &&
          (oldest < 0 ||
           shelfDrawn[static_cast<std::size_t>(i)] < shelfDrawn[static_cast<std::size_t>(oldest)]))
        oldest = i;
    if (oldest < 0) return false;
    for (std::uint64_t key : shelfKeys[static_cast<std::size_t>(oldest)]) sprites.erase(key);
    shelfKeys[static_cast<std::size_t>(oldest)].clear();
    atlasSpace.Empty(oldest);
    if (!atlasSpace.Place(w, h, x, y, shelf)) return false;
  }
  shelfKeys.resize(static_cast<std::size_t>(atlasSpace.shelves()));
  shelfDrawn.resize(static_cast<std::size_t>(atlasSpace.shelves()), 0);
  shelfDrawn[static_cast<std::size_t>(shelf)] = spriteFrame;
  return true;
}

void Renderer::Impl::MakePictures() {
  GLint drawn = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glBindFramebuffer(GL_FRAMEBUFFER, captureFbo);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, kCaptureSize, kCaptureSize);
  // Only the rows this frame's pictures use (with their empty border) are cleared, resolved and
  // copied: a few pictures a frame is the usual case.
  int top = 0;
  for (const Capture& c : captures) top = std::max(top, c.cy + c.h + kSpritePad);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kCaptureSize, top);
  glClearColor(0, 0, 0, 0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // the picture's frame may turn the winding over
  glDisable(GL_BLEND);
  UseProgram(true);
  UseLit(1, 0, 0);  // the fog is the picture's, where it is drawn
  std::vector<Instance> one(1);
  for (const Capture& c : captures) {
    glViewport(c.cx, c.cy, c.w, c.h);
    SetMat4(u.viewProj, c.project);
    SetVec3(u.towardSun, c.sun);
    for (std::size_t j = 0; j < c.model->pictured.size() && j < c.pose.size(); ++j) {
      if (c.model->pictured[j].indexCount == 0) continue;
      one[0] = {c.pose[j], Vec4{1}};
      c.model->pictured[j].DrawInstanced(one);
    }
  }
  GLuint from = captureFbo;
  if (resolveFbo) {  // a multisampled target resolves only onto the same rectangle
    glBindFramebuffer(GL_READ_FRAMEBUFFER, captureFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glBlitFramebuffer(0, 0, kCaptureSize, top, 0, 0, kCaptureSize, top, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    from = resolveFbo;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, atlasFbo);
  constexpr int p = kSpritePad;
  for (const Capture& c : captures)
    glBlitFramebuffer(c.cx - p, c.cy - p, c.cx + c.w + p, c.cy + c.h + p, c.ax - p, c.ay - p,
                      c.ax + c.w + p, c.ay + c.h + p, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  SetMat4(u.viewProj, viewProj);
  SetVec3(u.towardSun, glm::normalize(lighting.towardSun));
  UseLit(1, 0, 1);
  captures.clear();
}

void Renderer::Impl::DrawSprites(DrawStats& stats) {
  // Nearest first, ties in the order queued (the index breaks them).
  std::sort(spriteOrder.begin(), spriteOrder.end());
  spriteList.clear();
  for (const auto& [depth, index] : spriteOrder) spriteList.push_back(spriteQuads[index]);
  glUseProgram(spriteProgram);
  inUse = 0;
  SetMat4(su.viewProj, viewProj);
  SetVec3(su.right, cameraRight);
  SetVec3(su.cameraPos, frame.eye);
  SetVec3(su.fogParams, {lighting.fogStart, lighting.fogEnd, lighting.fogMax});
  SetVec3(su.fogDisplay, ToneMapped(ToLinear(lighting.skyHorizon)));
  glUniform1i(su.sampler, 0);
  glUniform1f(su.alphaCut, samples > 1 ? 0.05f : 0.5f);
  if (samples > 1) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas);
  spriteQuad.DrawInstanced(spriteList);
  glBindTexture(GL_TEXTURE_2D, 0);
  glEnable(GL_CULL_FACE);
  glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  ++stats.drawCalls;
  stats.sprites += static_cast<int>(spriteList.size());
  stats.triangles += 2 * static_cast<long long>(spriteList.size());
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(bool gles, std::string& error) {
  Impl& r = *impl_;
  const std::string prefix = gles
                                 ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                 : "#version 330 core\n";
  const std::string instanced = prefix + shaders::kInstanceInputs;
  r.lit = Link(instanced + shaders::kLitVertex, prefix + shaders::kLight + shaders::kLitFragment,
               error);
  if (!r.lit) return false;
  r.shaded = Link(instanced + shaders::kLight + shaders::kShadedVertex,
                  prefix + shaders::kShadedFragment, error);
  if (!r.shaded) return false;
  r.sky = Link(prefix + shaders::kSkyVertex, prefix + shaders::kSkyFragment, error);
  if (!r.sky) return false;
  auto at = [&](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  auto uniforms = [&](GLuint p) {
    return Impl::Uniforms{at(p, "uViewProj"),   at(p, "uLit"),           at(p, "uWater"),
                          at(p, "uFog"),        at(p, "uTextured"),      at(p, "uTexture"),
                          at(p, "uTime"),       at(p, "uTowardSun"),     at(p, "uSunColor"),
                          at(p, "uSkyAmbient"), at(p, "uGroundAmbient"), at(p, "uAmbient"),
                          at(p, "uFogColor"),   at(p, "uFogParams"),     at(p, "uCameraPos")};
  };
  r.litUniforms = uniforms(r.lit);
  r.shadedUniforms = uniforms(r.shaded);
  r.u = r.litUniforms;
  r.s = {at(r.sky, "uInvViewProj"), at(r.sky, "uCameraPos"), at(r.sky, "uSkyTop"),
         at(r.sky, "uSkyHorizon")};
  glGenVertexArrays(1, &r.emptyVao);

  auto shape = [&](Shape s, Detail d = Detail::Full) -> GpuMesh& {
    return r.meshes[static_cast<std::size_t>(d)][static_cast<std::size_t>(s)];
  };
  shape(Shape::Box).Upload(MakeBox());
  shape(Shape::Sphere).Upload(MakeSphere());
  shape(Shape::Cylinder).Upload(MakeCylinder());
  shape(Shape::Cone).Upload(MakeCone());
  shape(Shape::Disc).Upload(MakeDisc());
  shape(Shape::Ring).Upload(MakeRing(0.85f));
  shape(Shape::Quad).Upload(MakeQuad());
  shape(Shape::Capsule).Upload(MakeCapsule(2));  // stands in for the rest: drawn by ratio
  shape(Shape::Sphere, Detail::Coarse).Upload(MakeSphere(5, 8));
  shape(Shape::Cylinder, Detail::Coarse).Upload(MakeCylinder(8));
  shape(Shape::Cone, Detail::Coarse).Upload(MakeCone(8));
  shape(Shape::Sphere, Detail::Tiny).Upload(MakeSphere(3, 5));
  shape(Shape::Cylinder, Detail::Tiny).Upload(MakeCylinder(5));
  shape(Shape::Cone, Detail::Tiny).Upload(MakeCone(5));
  for (auto& set : r.meshes)
    for (auto& m : set)
      if (m.vao) m.EnableInstancing();
  r.markProgram = Link(instanced + shaders::kLight + shaders::kMarkVertex,
                       prefix + shaders::kMarkFragment, error);
  if (!r.markProgram) return false;
  r.mu = {at(r.markProgram, "uViewProj"), at(r.markProgram, "uCameraPos"),
          at(r.markProgram, "uFogColor"), at(r.markProgram, "uFogParams"),
          at(r.markProgram, "uFog"),      at(r.markProgram, "uRing"),
          at(r.markProgram, "uInner"),    at(r.markProgram, "uAlphaCut")};
  MeshData mark = MakeQuad(1);
  r.ringMark.Upload(mark);
  r.ringMark.EnableInstancing();
  const Vec4 shade = ShadowColour(Vec3{0});
  for (Vertex& v : mark.vertices)
    v.color = {shade.x, shade.y, shade.z, 1};  // its fade: a fragment's
  r.shadowMark.Upload(mark);
  r.shadowMark.EnableInstancing();
  if (!r.InitSprites(prefix, error)) return false;
  r.ready = true;
  return true;
}

Frustum Frustum::Of(const Mat4& m) {
  // Gribb and Hartmann: each plane is the last row of the matrix plus or minus another row.
  auto row = [&](int i) { return Vec4{m[0][i], m[1][i], m[2][i], m[3][i]}; };
  Frustum f;
  const Vec4 w = row(3);
  for (int i = 0; i < 3; ++i) {
    f.planes[2 * i] = w + row(i);
    f.planes[2 * i + 1] = w - row(i);
  }
  for (Vec4& p : f.planes) {
    const float length = glm::length(Vec3{p});
    if (length > 0) p /= length;
  }
  return f;
}

bool Frustum::Sees(Vec3 centre, float radius) const {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3{p}, centre) + p.w < -radius) return false;
  return true;
}

bool Frustum::SeesShape(const Mat4& model) const { return Sees(Vec3{model[3]}, ShapeRadius(model)); }

FrameView FrameView::Of(const ViewCamera& camera, int width, int height) {
  FrameView v;
  width = std::max(width, 1);
  height = std::max(height, 1);
  v.view = camera.View();
  v.projection = camera.Projection(static_cast<float>(width) / static_cast<float>(height));
  v.eye = camera.position;
  v.viewport = {0, 0, width, height};
  v.halfHeight = std::tan(glm::radians(camera.fieldOfView) / 2);
  return v;
}

void Renderer::BeginFrame(const FrameView& view, const Lighting& lighting) {
  Impl& r = *impl_;
  r.frame = view;
  r.frame.viewport.z = std::max(r.frame.viewport.z, 1.f);
  r.frame.viewport.w = std::max(r.frame.viewport.w, 1.f);
  r.lighting = lighting;
  r.view = view.view;
  r.projection = view.projection;
  r.viewProj = r.projection * r.view;
  r.frustum = Frustum::Of(r.viewProj);
  r.opaque.clear();
  r.ground.clear();
  r.seeThrough.clear();
  r.shadows.clear();
  r.barQueue.clear();
  for (auto& [key, m] : r.smallModels) {
    m.queued.clear();
    m.joints.clear();
  }
  r.BeginSprites();
  stats_ = {};
}

void Renderer::DrawShape(Shape shape, const Mat4& model, Color color, TextureId texture) {
  Impl& r = *impl_;
  if (!r.frustum.SeesShape(model)) {
    ++stats_.culled;
    return;
  }
  // Radius on screen: metres over the distance (clip w; 1 under an orthographic view), scaled to
  // the view's pixels.
  const float w = r.frame.orthographic ? 1.f : std::max((r.viewProj * model[3]).w, 1e-3f);
  const float toPixels = r.frame.viewport.w / (2 * r.frame.halfHeight) / w;
  if (ShapeRadius(model) * toPixels < kDropBelowPixels) {
    ++stats_.culled;
    return;
  }
  const float pixels = ShapeHalfExtent(model) * toPixels;
  (color.a < 0.999f ? r.seeThrough : r.opaque)
      .push_back({shape, model, color, texture,
                  pixels < kTinyBelowPixels     ? Detail::Tiny
                  : pixels < kCoarseBelowPixels ? Detail::Coarse
                                                : Detail::Full,
                  w});
}

bool Renderer::DrawSmallModel(std::uint64_t key, const Mat4* joints, std::size_t jointCount,
                              Vec3 centre, float size,
                              const std::function<std::vector<ModelPart>()>& parts) {
  Impl& r = *impl_;
  // A map view from above has few objects: they are drawn in full.
  if (r.frame.orthographic || jointCount == 0) return false;
  const float w = std::max((r.viewProj * Vec4{centre, 1}).w, 1e-3f);
  const float toPixels = r.frame.viewport.w / (2 * r.frame.halfHeight) / w;
  const bool small = size * toPixels < kSmallModelPixels;
  const bool pictured = r.SpritesAllowed() && size * toPixels < kSpritePixels;
  if (!small && !pictured) return false;
  if (!r.frustum.Sees(centre, size)) {
    ++stats_.culled;
    return true;
  }
  Impl::SmallModel& m = r.smallModels[key];
  if (m.pieces.empty()) {
    const std::vector<ModelPart> all = parts();
    m.pieces.resize(jointCount);
    m.size = size;
    for (std::size_t j = 0; j < jointCount; ++j) {
      m.pieces[j].Upload(
          MergeSmallModel(all, static_cast<std::uint8_t>(j), size, kSmallModelPixels));
      m.pieces[j].EnableInstancing();
    }
  }
  if (pictured && m.pictured.empty()) {
    const std::vector<ModelPart> all = parts();
    m.pictured.resize(jointCount);
    m.points.resize(jointCount);
    for (std::size_t j = 0; j < jointCount; ++j) {
      const MeshData mesh =
          MergeSmallModel(all, static_cast<std::uint8_t>(j), size, kSpritePixels, true);
      m.pictured[j].Upload(mesh);
      m.pictured[j].EnableInstancing();
      for (const Vertex& v : mesh.vertices) m.points[j].push_back(v.position);
    }
  }
  if (pictured && m.pictured.size() == jointCount &&
      r.QueueSprite(m, key, joints, jointCount, centre, toPixels, w, stats_)) {
    ++stats_.models;
    return true;
  }
  if (!small) return false;
  m.jointCount = jointCount;
  m.queued.push_back({w, static_cast<std::uint32_t>(m.joints.size())});
  m.joints.insert(m.joints.end(), joints, joints + jointCount);
  return true;
}

std::size_t Renderer::smallModels() const { return impl_->smallModels.size(); }

void Renderer::UseSprites(bool on) {
  impl_->useSprites = on;
  if (!on) {
    impl_->ForgetSprites();
  }
}

std::size_t Renderer::sprites() const { return impl_->sprites.size(); }

bool Renderer::spritesAvailable() const { return impl_->spritesReady; }

void Renderer::DrawGroundShape(Shape shape, const Mat4& model, Color color, TextureId texture) {
  // Draped shapes rise or sink to the ground: a few metres of slack on the sphere.
  const float radius = 0.5f * std::sqrt(glm::dot(Vec3{model[0]}, Vec3{model[0]}) +
                                        glm::dot(Vec3{model[2]}, Vec3{model[2]}));
  if (!impl_->frustum.Sees(Vec3{model[3]}, radius + 3)) {
    ++stats_.culled;
    return;
  }
  impl_->ground.push_back({shape, model, color, texture});
}

TextureId Renderer::CreateTexture(const unsigned char* rgba, int width, int height) {
  if (!impl_->ready || !rgba || width <= 0 || height <= 0) return 0;
  GLuint id = 0;
  glGenTextures(1, &id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows go up as given, so v = 0 is the image's top row.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  impl_->textures.push_back(id);
  return id;
}

void Renderer::DrawShadow(Vec3 base, float radius, float height) {
  // The shadow leans from its base by at most its height (a low sun) and is draped on the ground.
  if (!impl_->frustum.Sees(base, radius * 1.2f + height + 3)) {
    ++stats_.culled;
    return;
  }
  if (radius > 0) impl_->shadows.push_back({base, radius, std::max(height, 0.f)});
}

void Renderer::DrawBar(Vec3 anchor, Vec2 pixels, float fill, Color fillColor, Color backColor) {
  // Clip w is the distance in front of the eye under a perspective view (1 under orthographic).
  const Vec4 clip = impl_->viewProj * Vec4{anchor, 1};
  if (clip.w <= 0 || clip.z < -clip.w) return;  // behind the eye or before the near plane
  impl_->barQueue.push_back(
      {anchor, pixels, std::clamp(fill, 0.f, 1.f), fillColor, backColor, clip.z / clip.w});
}

void Renderer::SetTerrain(const HeightGrid& grid, const TerrainStyle& style) {
  impl_->terrain.Upload(MakeTerrain(grid, style));
  impl_->grid = grid;
  impl_->hasGrid = grid.columns > 0 && grid.rows > 0;
}

void Renderer::ClearTerrain() {
  impl_->terrain.Release();
  impl_->hasGrid = false;
}

void Renderer::SetWater(Vec2 min, Vec2 max, float level, Color color) {
  MeshData quad = MakeQuad();
  const Vec2 centre = (min + max) / 2.f, size = max - min;
  for (Vertex& v : quad.vertices)
    v.position = {centre.x + v.position.x * size.x, level, centre.y + v.position.z * size.y};
  impl_->water.Upload(quad);
  impl_->hasWater = true;
  impl_->waterLevel = level;
  impl_->waterColor = color;
}

void Renderer::ClearWater() {
  impl_->water.Release();
  impl_->hasWater = false;
}

void Renderer::Impl::BuildBars() {
  barMesh.vertices.clear();
  barMesh.indices.clear();
  // Far bars first, so nearer ones overlap them.
  std::stable_sort(barQueue.begin(), barQueue.end(),
                   [](const BarDraw& a, const BarDraw& b) { return a.depth > b.depth; });
  // The camera's right and up in the world: the view matrix's first two rows.
  const Vec3 right = glm::normalize(Vec3{view[0][0], view[1][0], view[2][0]});
  const Vec3 up = glm::normalize(Vec3{view[0][1], view[1][1], view[2][1]});
  const Vec3 n = glm::cross(right, up);
  auto rect = [&](Vec3 anchor, float x0, float x1, float y0, float y1, Vec4 colour) {
    const auto base = static_cast<std::uint32_t>(barMesh.vertices.size());
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
      barMesh.vertices.push_back({anchor + right * x + up * y, n, colour});
    barMesh.indices.insert(barMesh.indices.end(),
                           {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  for (const BarDraw& b : barQueue) {
    // Metres per pixel at the bar's distance, so the bar keeps its size on screen.
    const float distance = frame.orthographic ? 1 : (viewProj * Vec4{b.anchor, 1}).w;
    const float m = 2 * distance * frame.halfHeight / frame.viewport.w;
    const float hw = b.pixels.x * m / 2, hh = b.pixels.y * m / 2, border = m;
    rect(b.anchor, -hw - border, hw + border, -hh - border, hh + border,
         Vec4{0.05f, 0.05f, 0.05f, 0.8f});
    rect(b.anchor, -hw, hw, -hh, hh, ToVec4(b.backColor));
    if (b.fill > 0) rect(b.anchor, -hw, -hw + 2 * hw * b.fill, -hh, hh, ToVec4(b.fillColor));
  }
  bars.Upload(barMesh, GL_DYNAMIC_DRAW);
}

void Renderer::Impl::BuildGroundBatch() {
  groundMesh.vertices.clear();
  groundMesh.indices.clear();
  groundRuns.clear();
  auto extendRun = [&](TextureId texture, std::size_t added) {
    const auto count = static_cast<GLsizei>(added);
    if (!groundRuns.empty() && groundRuns.back().texture == texture)
      groundRuns.back().count += count;
    else
      groundRuns.push_back(
          {static_cast<GLsizei>(groundMesh.indices.size() - added), count, texture});
  };
  auto surface = [&](float x, float z) {
    float y = hasGrid ? grid.Sample(x, z) : -1e9f;
    if (hasWater) y = std::max(y, waterLevel);
    return y;
  };
  constexpr float kLift = 0.08f;  // above the ground, against the gap between samples and triangles
  // A small shape laid on the plane of the ground under its origin: `model`'s footprint kept,
  // its heights replaced by that plane's `lift` above the surface. A metre or two across, the
  // ground is flat enough for it, and the polygon offset covers the rest.
  auto onGround = [&](Mat4 model, float lift) {
    const float ox = model[3][0], oz = model[3][2], e = 0.5f;
    const float gx = (surface(ox + e, oz) - surface(ox - e, oz)) / (2 * e);
    const float gz = (surface(ox, oz + e) - surface(ox, oz - e)) / (2 * e);
    for (int c = 0; c < 3; ++c) model[c][1] = gx * model[c][0] + gz * model[c][2];
    model[3][1] = surface(ox, oz) + lift;
    return model;
  };
  for (auto& list : shadowLists) list.clear();
  for (auto& list : ringLists) list.clear();
  // Shadows first, so ground shapes (selection rings) show over them.
  const Vec3 sun = glm::normalize(lighting.towardSun);
  const Vec2 lean = Vec2{-sun.x, -sun.z} / std::max(sun.y, 0.3f);
  for (const ShadowDraw& s : shadows) {
    const Vec2 centre = Vec2{s.base.x, s.base.z} + lean * (s.height * 0.35f);
    const Vec2 stretch = Vec2{1, 1} * s.radius * 1.15f;
    const float pixels = s.radius * PixelsPerMetre(s.base);
    if (s.radius < 3) {
      const std::size_t detail = pixels < kTinyGroundPixels ? 0 : pixels < kUnitGroundPixels ? 1 : 2;
      Mat4 model = glm::scale(glm::translate(Mat4{1}, Vec3{centre.x, s.base.y, centre.y}),
                              Vec3{2 * stretch.x, 1, 2 * stretch.y});
      if (hasGrid || hasWater) model = onGround(model, kLift * 0.5f);
      shadowLists[detail].push_back({model, Vec4{1}});
      continue;
    }
    const MeshData& disc = groundDisc;
    const auto base = static_cast<std::uint32_t>(groundMesh.vertices.size());
    for (const Vertex& v : disc.vertices) {
      const float x = centre.x + v.position.x * 2 * stretch.x,
                  z = centre.y + v.position.z * 2 * stretch.y;
      const float y = (hasGrid || hasWater) ? surface(x, z) : s.base.y;
      groundMesh.vertices.push_back({{x, y + kLift * 0.5f, z}, {0, 1, 0}, ShadowColour(v.position)});
    }
    for (std::uint32_t i : disc.indices) groundMesh.indices.push_back(base + i);
    extendRun(0, disc.indices.size());
  }
  std::erase_if(ground, [&](const ShapeDraw& d) {
    const float across = std::max(glm::length(Vec3{d.model[0]}), glm::length(Vec3{d.model[2]}));
    const bool small = across < 6;
    const float pixels = across / 2 * PixelsPerMetre(Vec3{d.model[3]});
    const bool tiny = pixels < kTinyGroundPixels;
    const MeshData* shape = d.shape == Shape::Disc   ? (tiny ? &tinyDisc : small ? &smallDisc : &groundDisc)
                            : d.shape == Shape::Ring ? (tiny                                   ? &tinyRing
                                                        : small && pixels < kUnitGroundPixels ? &unitRing
                                                        : small                               ? &smallRing
                                                                                              : &groundRing)
                            : d.shape == Shape::Quad ? (small ? &smallQuad : &groundQuad)
                                                     : nullptr;
    if (!shape) return false;
    const Vec3 origin{d.model[3]};
    // A shape well above the ground (a flying unit's ring) stays where it is.
    const bool drape =
        (hasGrid || hasWater) && std::abs(origin.y - surface(origin.x, origin.z)) < 3;
    // An opaque unit's ring goes with the others of its size in one instanced draw, over the
    // see-through ground shapes (drawn last: nothing shows through it anyway).
    if (d.shape == Shape::Ring && small && d.texture == 0 && d.color.a >= 0.999f) {
      const std::size_t detail = shape == &tinyRing ? 0 : shape == &unitRing ? 1 : 2;
      Mat4 model = d.model;
      if (drape)
        model = onGround(model, kLift);
      else
        model[3][1] += kLift;
      ringLists[detail].push_back({model, ToVec4(d.color)});
      return true;
    }
    const auto base = static_cast<std::uint32_t>(groundMesh.vertices.size());
    // A wide plain disc (a territory) is drawn softly: fainter inside, a little stronger toward
    // its rim, then fading out over the last tenth instead of ending in a hard edge.
    const bool soft = !small && d.shape == Shape::Disc && d.texture == 0;
    for (const Vertex& v : shape->vertices) {
      Vec3 p{d.model * Vec4{v.position, 1}};
      p.y = drape ? surface(p.x, p.z) + kLift : p.y + kLift;
      Vec4 colour = ToVec4(d.color);
      if (soft) {
        const float r = glm::length(Vec2{v.position.x, v.position.z}) * 2;  // 0 centre, 1 rim
        colour.w *= r < 0.6f ? 0.7f : r < 0.9f ? 0.7f + (r - 0.6f) * 1.5f : (1 - r) * 11.5f;
      }
      groundMesh.vertices.push_back({p, {0, 1, 0}, colour, v.uv});
    }
    for (std::uint32_t i : shape->indices) groundMesh.indices.push_back(base + i);
    extendRun(d.texture, shape->indices.size());
    return true;
  });
  groundBatch.Upload(groundMesh, GL_DYNAMIC_DRAW);
}

void Renderer::EndFrame() {
  Impl& r = *impl_;
  if (!r.ready) return;
  r.time += 1.f / 60.f;  // water ripples only: presentation, never game state
  const Vec4 vp = r.frame.viewport;
  const auto x = static_cast<GLint>(vp.x), y = static_cast<GLint>(vp.y);
  const auto w = static_cast<GLsizei>(vp.z), h = static_cast<GLsizei>(vp.w);
  glViewport(x, y, w, h);
  glGetIntegerv(GL_SAMPLES, &r.samples);  // the pictures' and rings' soft edges go by it
  // The clear stays inside this view's rectangle (a minimap over the main view).
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glDepthMask(GL_TRUE);
  const Color bg = r.frame.sky ? Color{r.lighting.skyHorizon.x, r.lighting.skyHorizon.y,
                                       r.lighting.skyHorizon.z, 1}
                               : r.frame.background;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  if (r.frame.sky && !r.frame.orthographic) {
    // Sky: behind everything, writes no depth.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(r.sky);
    SetMat4(r.s.invViewProj, glm::inverse(r.viewProj));
    SetVec3(r.s.cameraPos, r.frame.eye);
    SetVec3(r.s.skyTop, r.lighting.skyTop);
    SetVec3(r.s.skyHorizon, r.lighting.skyHorizon);
    glBindVertexArray(r.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
  }

  // Lit geometry.
  r.inUse = 0;  // the sky's program or none may be in use
  for (const bool perVertex : {true, false}) {  // the lit program stays in use
    r.UseProgram(perVertex);
    SetMat4(r.u.viewProj, r.viewProj);
    SetVec3(r.u.cameraPos, r.frame.eye);
    SetVec3(r.u.towardSun, glm::normalize(r.lighting.towardSun));
    SetVec3(r.u.sunColor, ToLinear(r.lighting.sunColor));
    SetVec3(r.u.skyAmbient, ToLinear(r.lighting.skyAmbient));
    SetVec3(r.u.groundAmbient, ToLinear(r.lighting.groundAmbient));
    glUniform1f(r.u.ambient, r.lighting.ambientStrength);
    SetVec3(r.u.fogColor, ToLinear(r.lighting.skyHorizon));
    SetVec3(r.u.fogParams, {r.lighting.fogStart, r.lighting.fogEnd, r.lighting.fogMax});
    glUniform1f(r.u.time, r.time);
    glUniform1i(r.u.sampler, 0);
    r.UseLit(1, 0, 1);
    r.BindTexture(0);
  }
  if (!r.captures.empty()) {
    r.MakePictures();
    glViewport(x, y, w, h);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes wind counter-clockwise about their outward normal in the usual right-handed sense; in
  // the scene's left-handed frame that shows clockwise on screen.
  glFrontFace(GL_CW);
  r.UseLit(1, 0, 1);
  // What stands on the terrain goes first, nearest first: the ground under a crowd and the ranks
  // behind its front then fail the depth test before they are shaded (a software renderer's
  // frame is mostly shading).
  r.order.clear();
  for (std::size_t i = 0; i < r.opaque.size(); ++i)
    r.order.push_back({r.opaque[i].depth, static_cast<std::uint32_t>(i)});
  // By distance, ties in submission order (the index breaks them: the same as a stable sort).
  std::sort(r.order.begin(), r.order.end());
  r.DrawBatched(r.opaque, r.order, stats_);
  r.UseProgram(true);
  for (auto& [key, m] : r.smallModels) {
    if (m.queued.empty()) continue;
    std::stable_sort(m.queued.begin(), m.queued.end(),
                     [](const auto& a, const auto& b) { return a.depth < b.depth; });
    stats_.models += static_cast<int>(m.queued.size());
    for (std::size_t j = 0; j < m.pieces.size() && j < m.jointCount; ++j) {
      if (m.pieces[j].indexCount == 0) continue;
      m.list.clear();
      for (const auto& q : m.queued) m.list.push_back({m.joints[q.first + j], Vec4{1}});
      m.pieces[j].DrawInstanced(m.list);
      ++stats_.drawCalls;
      stats_.triangles += static_cast<long long>(m.pieces[j].indexCount / 3) *
                          static_cast<long long>(m.list.size());
    }
  }
  if (!r.spriteQuads.empty()) r.DrawSprites(stats_);
  r.UseProgram(false);
  glCullFace(GL_BACK);
  if (r.terrain.indexCount) {
    r.terrain.Draw(Mat4{1}, Color{});
    ++stats_.drawCalls;
  }
  stats_.shapes = static_cast<int>(r.opaque.size() + r.ground.size() + r.seeThrough.size());

  // See-through layers: no depth writes, tested against the opaque scene.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  if (r.hasWater) {
    r.UseLit(1, 1, 1);
    r.water.Draw(Mat4{1}, r.waterColor);
    ++stats_.drawCalls;
  }
  // Ground shapes go after the water so that a disc at the shore still shows on the water.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-2, -4);
  r.UseLit(0, 0, 1);
  r.BuildGroundBatch();
  stats_.groundTriangles += static_cast<long long>(r.groundMesh.indices.size() / 3);
  const GLint samples = r.samples;
  auto marks = [&](const GpuMesh& mesh, const std::array<std::vector<Instance>, 3>& lists,
                   bool ring) {
    glUseProgram(r.markProgram);
    r.inUse = 0;
    SetMat4(r.mu.viewProj, r.viewProj);
    SetVec3(r.mu.cameraPos, r.frame.eye);
    SetVec3(r.mu.fogColor, ToLinear(r.lighting.skyHorizon));
    SetVec3(r.mu.fogParams, {r.lighting.fogStart, r.lighting.fogEnd, r.lighting.fogMax});
    glUniform1f(r.mu.fog, 1);
    glUniform1f(r.mu.ring, ring ? 1.f : 0.f);
    glUniform1f(r.mu.inner, 0.85f);
    // An opaque ring's soft edge goes to the samples under multisampling (it is drawn without
    // blending, after the see-through shapes); a shadow blends, and its faint rim is left out.
    const bool coverage = ring && samples > 1;
    glUniform1f(r.mu.alphaCut, !ring ? 0.004f : coverage ? 0.02f : 0.5f);
    if (coverage) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    for (const auto& list : lists) {
      if (list.empty()) continue;
      mesh.DrawInstanced(list);
      ++stats_.drawCalls;
      stats_.groundTriangles +=
          static_cast<long long>(mesh.indexCount / 3) * static_cast<long long>(list.size());
    }
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    r.UseProgram(true);  // what follows draws with the shaded program, as before the marks
  };
  marks(r.shadowMark, r.shadowLists, false);
  for (const GroundRun& run : r.groundRuns) {
    r.UseProgram(run.texture == 0);
    r.BindTexture(run.texture);
    r.groundBatch.Draw(Mat4{1}, Color{}, run.first, run.count);
    ++stats_.drawCalls;
  }
  r.BindTexture(0);
  r.DrawBatched(r.ground, stats_);  // solid shapes asked to lie on the ground
  r.UseLit(0, 0, 1);
  glDisable(GL_BLEND);
  marks(r.ringMark, r.ringLists, true);
  glEnable(GL_BLEND);
  glDisable(GL_POLYGON_OFFSET_FILL);

  // See-through standing shapes (smoke, ghosts of buildings being placed): lit, far ones first,
  // one at a time so that the order holds across shapes.
  if (!r.seeThrough.empty()) {
    std::vector<std::pair<float, const ShapeDraw*>> order;
    for (const ShapeDraw& d : r.seeThrough) {
      const Vec4 clip = r.viewProj * d.model[3];
      order.emplace_back(clip.w != 0 ? clip.z / clip.w : 0.f, &d);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    r.UseLit(1, 0, 1);
    glEnable(GL_CULL_FACE);
    for (const auto& [depth, d] : order) {
      r.BindTexture(d->texture);
      r.MeshOf(*d).Draw(d->model, d->color);
      ++stats_.drawCalls;
    }
    r.BindTexture(0);
    glDisable(GL_CULL_FACE);
  }

  // Bars: one batch on top of everything.
  if (!r.barQueue.empty()) {
    r.BuildBars();
    glDisable(GL_DEPTH_TEST);
    r.UseLit(0, 0, 0);
    r.bars.Draw(Mat4{1}, Color{});
    ++stats_.drawCalls;
    stats_.bars = static_cast<int>(r.barQueue.size());
  }

  glBindVertexArray(0);
  glUseProgram(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  totals_.drawCalls += stats_.drawCalls;
  totals_.shapes += stats_.shapes;
  totals_.bars += stats_.bars;
  totals_.culled += stats_.culled;
  totals_.triangles += stats_.triangles;
  totals_.groundTriangles += stats_.groundTriangles;
  totals_.models += stats_.models;
  totals_.sprites += stats_.sprites;
  totals_.spritesMade += stats_.spritesMade;
}

bool SaveScreenshot(const std::string& path, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = fmt::format("cannot take a {}x{} screenshot", width, height);
    return false;
  }
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  std::vector<unsigned char> rgba(w * h * 4), rgb(w * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL rows run bottom-up; PNG rows top-down. The back buffer's alpha means nothing here.
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      for (std::size_t c = 0; c < 3; ++c)
        rgb[(y * w + x) * 3 + c] = rgba[((h - 1 - y) * w + x) * 4 + c];
  if (!stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3)) {
    error = fmt::format("cannot write the screenshot '{}'", path);
    return false;
  }
  return true;
}

}  // namespace rts::client
