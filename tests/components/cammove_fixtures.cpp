/*
 * Builds the parts of a game camera scene: sectors, followed entities and frames with a chosen
 * time step. The constructor puts the game camera on the world entity, which already carries the
 * camera component. Frame calls the game camera directly, without activating entities or running
 * the camera component's own update.
 */
#include "cammove_fixtures.h"

#include "pkg/ent/scene.h"
#include "vix/object/AABox.h"
#include "vix/object/MultiCurve1D.h"

namespace cammovetest {

vix::MultiCurve1D* MakeCurve(Ends ends) {
  auto* curve = new vix::MultiCurve1D();
  // One segment, whose two ends are points 0 and 1.
  curve->Init(1);
  curve->SetPoint(0, 0.0f, ends.a);
  curve->SetPoint(1, 1.0f, ends.b);
  return curve;
}

tolv::ent::CameraSector* MakeSector(const Vec3& min, const Vec3& max, Ends x, Ends z, Ends blend, float altitude,
                                    float distance) {
  auto* sector = new tolv::ent::CameraSector();
  auto* box = new vix::AABox();
  box->mMin = min;
  box->mMax = max;
  sector->SetBox(box);
  sector->SetCurves(MakeCurve(x), MakeCurve(z), MakeCurve(blend));
  sector->mfIdealAltitude = altitude;
  sector->mfIdealDistance = distance;
  return sector;
}

GameCameraWorld::GameCameraWorld(std::unique_ptr<tolv::ent::CameraMovableData> data) : mData(std::move(data)) {
  mpGame = mWorld.AddComponent<tolv::ent::CameraMovableInst>(mWorld.World(), *mData);
}

vix::ent::Entity& GameCameraWorld::AddTarget(const char* name, const Vec3& p) {
  vix::ent::Entity& entity = mWorld.Add(name, cameratest::Place(p));
  // The entity is followed from here on without being activated.
  mpGame->SetTarget(&entity);
  return entity;
}

void GameCameraWorld::Move(vix::ent::Entity& entity, const Vec3& p) {
  entity.GetDagNode().GetTransformNode().GetTransform()->SetMatrix(cameratest::Place(p));
}

void GameCameraWorld::Frame(float dt) {
  mWorld.Scene().mfDeltaTime = dt;
  mpGame->Update(&mWorld.Scene());
}

} // namespace cammovetest
