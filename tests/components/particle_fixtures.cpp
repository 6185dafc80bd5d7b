/*
 * Gives particle tests their window, entity, item, renderer and null target, and converts objects
 * to file contents and back. Making an entity or an item first triggers the one-time class
 * initialisation, so tests need not call it for those. Drawing goes from an entity's drawables
 * through a renderer queue into callbacks, which receive the renderer's target. Reading an object
 * back runs through one function that reports success separately, with a stricter wrapper that
 * discards failed results.
 */
#include "particle_fixtures.h"

#include "vix/gfx/renderer/renderer.h"
#include "vix/math/transform.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/rtti/Class.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace particletest {

void InitParticleClasses() {
  static bool sDone = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sDone;
}

vixtest::DxWindow& ParticleDxWindow() {
  static vixtest::DxWindow sWindow = [] {
    vixtest::DxWindow window = vixtest::MakeDxWindow(64, 48, "particles");
    vixtest::UseEngineShaders(window.window, std::string(VIX_TEST_DATA_DIR) + "/../../data/");
    return window;
  }();
  // A null target made since points the shader folder at its own shaders.
  vix::lev2::RegisterShaderUrlBase("shaders\\dx9\\fx\\", "fx");
  return sWindow;
}

// The description and scene members are already constructed when this body runs; the entity comes
// last because it is given pointers to both. Declared last in the struct, it is also destroyed
// before them.
EntityFixture::EntityFixture() {
  InitParticleClasses();
  scene.SetMode(2);
  entity = std::make_unique<vix::ent::Entity>(&description, &scene);
}

void EntityFixture::SetWorld(const vix::TMatrix4<float>& world) {
  entity->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(world);
}

std::unique_ptr<tolv::ent::ParticleItem> MakeItem() {
  InitParticleClasses();
  auto item = std::make_unique<tolv::ent::ParticleItem>();
  auto& emitter = item->RefEmitter();
  emitter.mfLifespan = 1.0f;
  emitter.mfEmissionRate = 8.0f;
  emitter.mfEmissionUp = 10.0f;
  // Without gravity the velocity stays at 10 upwards, so a particle aged 0.5 sits at height 5.
  item->RefController().mForceFields.mfGravity = 0.0f;
  return item;
}

void CallingRenderer::RenderCallback(const vix::lev2::CallbackRenderable& renderable) const {
  vix::lev2::RenderDrawContext context;
  context.mpRenderer = const_cast<CallingRenderer*>(this);
  ++called;
  renderable.mRenderCallback(context, GetTarget(), &renderable);
}

void DrawEntity(vix::lev2::Renderer& renderer, vix::ent::Entity& entity, vix::lev2::CameraData* camera) {
  for (vix::ent::Drawable* drawable : entity.GetDrawables())
    drawable->QueueToRenderer(&renderer);
  renderer.SetCameraData(camera);
  renderer.DrawQueue();
}

void RecordingTarget::DrawPrimitive(vix::lev2::VertexBufferBase&, vix::lev2::EPrimitiveType type, int base,
                                    int count) {
  // Nothing is rendered. The matrix is copied, so later changes leave the record alone, while the
  // material is only a pointer and shows its current state.
  draws.push_back(DrawCall{type, base, count, GetCurMaterial(), RefMMatrix()});
}

std::vector<vix::lev2::SVtxV12C4T8> RecordingTarget::Vertices() {
  auto& buffer = RefUIBatchBuffer();
  const auto* first = buffer.GetVertices();
  if (first == nullptr)
    return {};
  return std::vector<vix::lev2::SVtxV12C4T8>(first, first + buffer.GetNumVertices());
}

std::string WriteObject(const vix::Object& object, Form form) {
  vix::ResizableString text;
  {
    // The inner scope destroys the serializer and stream before the text is read, so output they
    // finish on destruction is included.
    vix::stream::ResizableStringOutputStream output(text);
    if (form == Form::kXml) {
      vix::reflect::serialize::XMLSerializer writer(output);
      EXPECT_TRUE(object.Write(writer));
    } else {
      vix::reflect::serialize::BinarySerializer writer(output);
      EXPECT_TRUE(object.Write(writer));
    }
  }
  // The explicit length keeps zero bytes, which binary output may contain.
  return std::string(text.c_str(), text.length());
}

std::unique_ptr<vix::Object> ReadObject(const std::string& file, Form form, std::string* printed) {
  bool succeeded = false;
  std::unique_ptr<vix::Object> object = ReadObjectAsLeft(file, form, succeeded, printed);
  if (!succeeded)
    return nullptr;
  return object;
}

std::unique_ptr<vix::Object> ReadObjectAsLeft(const std::string& file, Form form, bool& succeeded,
                                              std::string* printed) {
  vix::stream::StringInputStream input(vix::PieceString(file.data(), file.size()));
  // Starts null so that a read that creates nothing returns an empty pointer.
  vix::rtti::ICastable* instance = nullptr;
  if (printed != nullptr)
    testing::internal::CaptureStdout();
  bool ok = false;
  if (form == Form::kXml) {
    vix::reflect::serialize::XMLDeserializer reader(input);
    ok = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
  } else {
    vix::reflect::serialize::BinaryDeserializer reader(input);
    ok = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
  }
  if (printed != nullptr)
    *printed = testing::internal::GetCapturedStdout();
  succeeded = ok;
  return std::unique_ptr<vix::Object>(static_cast<vix::Object*>(instance));
}

// Binary mode leaves line endings untouched. A file that cannot be opened gives an empty string.
std::string ReadDataFile(const std::string& name) {
  std::ifstream in(std::string(VIX_TEST_DATA_DIR) + "/components/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace particletest
