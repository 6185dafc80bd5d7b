// The health controllable pair.
#include "common/components/control/HealthControllable.h"

#include "common/archetypes/WorldController.h"
#include "common/components/control/HealthLinks.h"
#include "common/components/control/Variables.h"
#include "common/events/collision_events.h"
#include "common/events/health_events.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolv::ent {

namespace {

using vix::PoolString;

// The mesh-state record and the model instance's mask hold this many meshes.
constexpr int HealthkMaxMeshes = 128;
// A health below this counts as none.
constexpr float HealthkNoHealth = 0.005f;

// Six decimals are written, so 75.5 becomes "75.500000". Even the largest float needs fewer than
// 50 characters in this form, so the buffer suffices.
PoolString HealthFormatted(float value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%f", double(value));
  return vix::AddPooledString(text);
}

// The property is added before its annotations because those refer to it by name.
void HealthAddRanged(vix::reflect::Description& d, const char* name, float HealthControllableData::*member,
               const char* min, const char* max) {
  d.AddProperty(name, new vix::reflect::DirectObjectPropertyType<float>(member));
  d.AnnotateProperty(name, "editor.range.min", min);
  d.AnnotateProperty(name, "editor.range.max", max);
}

} // namespace

void HealthControllableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "");
  auto& d = GetClassStatic()->Description();
  HealthAddRanged(d, "Maximum", &HealthControllableData::mfMaximum, "0.0", "1000000.0");
  HealthAddRanged(d, "MinimumChange", &HealthControllableData::mfMinimumChange, "0.0", "1000.0");
  HealthAddRanged(d, "KnockedbackThresh", &HealthControllableData::mfKnockedbackThresh, "0.0", "1000.0");
  HealthAddRanged(d, "KnockedbackBaseDist", &HealthControllableData::mfKnockedbackBaseDist, "200.0", "1000.0");
  // Maps a health percentage to a name. That name serves as the status sent by ChangeHealth and as
  // the mesh and sound used by UpdateDamageMesh.
  d.AddProperty("PercentThresholds", new vix::reflect::DirectObjectMapPropertyType<Thresholds>(
                                         &HealthControllableData::mPercentThresholds));
}

vix::ent::ComponentInst* HealthControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new HealthControllableInst(this, entity);
}

///////////////////////////////////////////////////////////////////////////////

void HealthControllableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  using I = HealthControllableInst;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("SetHealth", MakeObjectFunctor(&I::SetHealth));
  d.AddFunctor("GetHealth", MakeObjectFunctor(&I::GetHealth));
  d.AddFunctor("GetHealthStr", MakeObjectFunctor(&I::GetHealthStr));
  d.AddFunctor("ChangeHealth", MakeObjectFunctor(&I::ChangeHealth));
  d.AddFunctor("SetHealthPercentage", MakeObjectFunctor(&I::SetHealthPercentage));
  d.AddFunctor("GetHealthPercentage", MakeObjectFunctor(&I::GetHealthPercentage));
  d.AddFunctor("ChangeHealthPercentage", MakeObjectFunctor(&I::ChangeHealthPercentage));
  d.AddFunctor("GetMaximum", MakeObjectFunctor(&I::GetMaximum));
  d.AddFunctor("GetMaximumStr", MakeObjectFunctor(&I::GetMaximumStr));
  d.AddFunctor("RestoreHealth", MakeObjectFunctor(&I::RestoreHealth));
  d.AddFunctor("SetTakeDamage", MakeObjectFunctor(&I::SetTakeDamage));
  d.AddFunctor("GetTakeDamage", MakeObjectFunctor(&I::GetTakeDamage));
}

HealthControllableInst::HealthControllableInst(const HealthControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {
  // Going through ChangeHealth applies the usual clamp and minimum change, and may already notify
  // the entity during construction.
  ChangeHealth(mpData->mfMaximum);
}

void HealthControllableInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) {
  mbTakeDamage = true;
  // Usually zero after construction. With a positive minimum change, ChangeHealth then returns
  // early and the mesh is refreshed below; with a minimum of zero, ChangeHealth does the refresh
  // itself.
  const float delta = mpData->mfMaximum - mfHealth;
  ChangeHealth(delta);
  // A model drawn since the construction shows the mesh of the full health
  // even where the raise is below the minimum change (and so applied nothing).
  if (std::fabs(delta) < mpData->mfMinimumChange)
    UpdateDamageMesh(false);
}

// Without a maximum the result is 0, which avoids dividing by it. A health of 25 with a maximum of
// 200 gives 12.5.
float HealthControllableInst::Percentage(float health) const {
  if (!HasMaximum())
    return 0.0f;
  return float((long double)health * 100.0 / (long double)mpData->mfMaximum);
}

void HealthControllableInst::Send(const vix::event::Event& event) {
  if (GetEntity() != nullptr)
    GetEntity()->Notify(&event);
}

// Setting goes through a difference, so the minimum change applies here too: with a minimum of 1,
// setting 50.5 over 50 changes nothing.
void HealthControllableInst::SetHealth(float value) { ChangeHealth(value - mfHealth); }
PoolString HealthControllableInst::GetHealthStr() const { return HealthFormatted(mfHealth); }
PoolString HealthControllableInst::GetMaximumStr() const { return HealthFormatted(mpData->mfMaximum); }
float HealthControllableInst::GetHealthPercentage() const { return Percentage(mfHealth); }
void HealthControllableInst::RestoreHealth() { ChangeHealth(mpData->mfMaximum - mfHealth); }

// The target is turned into a difference: with a maximum of 200 and a health of 80, 25 percent
// means 50 and a change of -30.
void HealthControllableInst::SetHealthPercentage(float percent) {
  ChangeHealth(float((long double)mpData->mfMaximum * percent / 100.0 - mfHealth));
}

// The percentage refers to the maximum, not to the current health: 10 with a maximum of 200 adds
// 20.
void HealthControllableInst::ChangeHealthPercentage(float percent) {
  ChangeHealth(float((long double)mpData->mfMaximum * percent / 100.0));
}

// The common path for changes of health. It clamps and stores the value, reports killed, hurt or
// healed, then sends the threshold statuses and updates the mesh. Changes smaller than the minimum
// are dropped, not accumulated.
void HealthControllableInst::ChangeHealth(float delta) {
  if (std::fabs(delta) < mpData->mfMinimumChange)
    return;
  const float oldHealth = mfHealth;
  const float oldPercent = Percentage(oldHealth);
  float health = oldHealth + delta;
  // Small remainders count as dead: 10 minus 9.997 leaves 0.003, which becomes 0.
  if (health < HealthkNoHealth)
    health = 0.0f;
  else if (health > mpData->mfMaximum)
    health = mpData->mfMaximum;
  // Stored before the events go out, so a receiver that asks for the health during its
  // notification gets the new value.
  mfHealth = health;
  // Compared after clamping, so healing at the maximum or damaging at zero sends no killed, hurt
  // or healed event.
  const bool changed = health != oldHealth;
  if (changed) {
    // Death takes precedence over the hurt event. A survivor of a hit beyond the knockback
    // threshold gets no HurtEvent; for attacks, AttackCollision sends a KnockedbackEvent instead.
    if (health <= 0.0f)
      Send(KilledEvent());
    else if (delta < 0.0f && delta > -mpData->mfKnockedbackThresh)
      Send(HurtEvent());
    else if (delta > 0.0f)
      Send(HealedEvent());
  }
  if (!HasMaximum())
    return;
  const float newPercent = Percentage(health);
  for (const auto& entry : mpData->GetPercentThresholds()) {
    const float p = entry.first;
    // Status 3 marks a downward crossing and is sent in addition to the current position: 0 above,
    // 1 exactly on, 2 below. Falling from 60 to 40 past a threshold of 50 sends 3 and then 2;
    // rising back sends just 0.
    if (oldPercent > p && p >= newPercent)
      Send(HealthStatusEvent(entry.second, 3));
    const int32_t status = newPercent > p ? 0 : (newPercent == p ? 1 : 2);
    Send(HealthStatusEvent(entry.second, status));
  }
  UpdateDamageMesh(changed);
}

// Shows the mesh that belongs to the current health percentage on the entity's model drawables.
// With changed false it sets the meshes silently, without sound, scripts or spawns.
void HealthControllableInst::UpdateDamageMesh(bool changed) {
  const auto& thresholds = mpData->GetPercentThresholds();
  if (thresholds.empty() || !HasMaximum() || GetEntity() == nullptr)
    return;
  // Receivers of the reactions below may add drawables: walk a copy.
  const auto drawables = GetEntity()->GetDrawables();
  for (vix::ent::Drawable* drawable : drawables) {
    auto* modelDrawable =
        static_cast<vix::ent::ModelDrawable*>(vix::ent::ModelDrawable::GetClassStatic()->Cast(drawable));
    vix::lev2::XgmModelInst* inst = modelDrawable != nullptr ? modelDrawable->GetModelInst() : nullptr;
    if (inst == nullptr || inst->GetXgmModel() == nullptr)
      continue;
    const vix::lev2::XgmModel& model = *inst->GetXgmModel();
    // The clamp keeps the index inside the before array.
    const int meshes = std::min(model.GetNumMeshes(), HealthkMaxMeshes);
    bool before[HealthkMaxMeshes] = {};
    if (changed)
      for (int i = 0; i < meshes; ++i)
        before[i] = inst->IsMeshEnabled(i);

    const float p = Percentage(mfHealth);
    // Takes the entry before the first threshold at or above p, which relies on ascending keys.
    // With keys 0, 50 and 75, a p of 100 takes 75, 60 takes 50, and 50 takes 0. At 0 no lower
    // entry exists, so the meshes are all disabled.
    auto it = std::find_if(thresholds.begin(), thresholds.end(), [p](const auto& e) { return e.first >= p; });
    const std::pair<float, PoolString>* taken = nullptr;
    if (it == thresholds.end()) {
      taken = &*(thresholds.end() - 1);
    } else if (it == thresholds.begin()) {
      inst->DisableAllMeshes();
    } else {
      taken = &*(it - 1);
    }
    if (taken != nullptr) {
      const int index = model.FindMeshIndex(taken->second);
      // If the model has no mesh of that name, the present meshes stay as they are instead of the
      // model vanishing.
      if (index >= 0 && index < HealthkMaxMeshes) {
        inst->DisableAllMeshes();
        inst->EnableMesh(index);
        // The sound shares the mesh's name. Full health is excluded, so a complete restore stays
        // silent.
        if (changed && p < 100.0f)
          PlayEntitySound(GetEntity(), taken->second);
      }
    }

    if (!changed)
      continue;
    // Comparing real mesh states keeps the reactions to visible changes. With the keys 0, 50 and
    // 75, going from 90 to 80 keeps the same mesh and starts nothing.
    bool differs = false;
    for (int i = 0; i < meshes && !differs; ++i)
      differs = inst->IsMeshEnabled(i) != before[i];
    if (differs) {
      StartScriptGroup(GetEntity(), vix::AddPooledLiteral("submesh"));
      SpawnGroup(GetEntity(), vix::AddPooledLiteral("submesh"));
    }
  }
}

// A restore is carried out but still reported as unhandled, unlike the damage switch; the
// remaining events are tried as attacks.
bool HealthControllableInst::Notify(const vix::event::Event* event) {
  if (event::RestoreHealthEvent::GetClassStatic()->Cast(event) != nullptr) {
    RestoreHealth();
    return false;
  }
  if (const auto* enable =
          static_cast<const event::EnableDamageEvent*>(event::EnableDamageEvent::GetClassStatic()->Cast(event))) {
    mbTakeDamage = enable->GetEnable();
    return true;
  }
  return AttackCollision(event);
}

// Returns true once the collision counts as an attack on this entity, even if no health is lost.
bool HealthControllableInst::AttackCollision(const vix::event::Event* event) {
  const auto* collision =
      static_cast<const event::CollisionEvent*>(event::CollisionEvent::GetClassStatic()->Cast(event));
  if (collision == nullptr)
    return false;
  // Pairs the attacker's collision primitive with the variable on the attacker that holds its
  // damage.
  static const char* const kAttacks[][2] = {
      {"attack", "damage"}, {"attack1", "damage1"}, {"attack2", "damage2"}, {"attack3", "damage3"}};
  const PoolString key = collision->GetSourceCollisionPrimitiveKey();
  const char* variable = nullptr;
  for (const auto& attack : kAttacks)
    if (key == vix::AddPooledLiteral(attack[0]))
      variable = attack[1];
  if (variable == nullptr || collision->GetDestCollisionPrimitiveKey() != vix::AddPooledLiteral("body"))
    return false;
  vix::ent::Entity* source = collision->GetSourceEntity();
  // Exactly one side must be a player, so players do not hurt each other and neither do
  // non-players.
  if (source == nullptr || IsPlayerByArchetype(source) == IsPlayerByArchetype(GetEntity()))
    return false;

  float damage = 0.0f;
  // The variable holds a positive amount and is negated into a health change: 30 becomes -30.
  // Without a variables component the damage stays 0 and the hit has no effect on health.
  if (const auto* variables = source->GetTypedComponent<VariablesComponentInst>())
    damage = -variables->GetVariableAsFloat(vix::AddPooledString(variable));

  if (mbTakeDamage && damage < 0.0f) {
    ChangeHealth(damage);
    vix::ent::SceneInst* scene = GetEntity()->GetSceneInst();
    const WorldControllerInst* world =
        scene != nullptr ? scene->FindTypedEntityComponent<WorldControllerInst>("world") : nullptr;
    // Checked after ChangeHealth because the attacker's victory scripts depend on the health left
    // by this hit.
    if (world != nullptr && (world->EntityIsPlayer(GetEntity()) || world->EntityIsEnemy(GetEntity())) &&
        mfHealth <= 0.0f)
      StartScriptGroup(source, vix::AddPooledLiteral("victory"));
  }
  // Independent of mbTakeDamage, so an entity that takes no damage can still be pushed. With a
  // threshold of 20, a hit of 30 sends an excess of 10; GroundControllableInst turns that and a
  // base of 200 into a push of 300.
  if (damage < -mpData->mfKnockedbackThresh)
    Send(event::KnockedbackEvent(source->GetPosition(), mpData->mfKnockedbackBaseDist,
                                 -damage - mpData->mfKnockedbackThresh));
  return true;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::HealthControllableData, "HealthControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::HealthControllableInst, "HealthControllableInst");
