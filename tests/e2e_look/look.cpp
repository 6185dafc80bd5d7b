#include "look.h"

#include "../e2e/e2e_driver.h"

#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace look {

using gametest::Driver;
using gametest::Frame;
using gametest::FramesUntil;
using gametest::InScene;

namespace {

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFFu); }

void Add(Tone& tone, uint32_t pixel) {
  tone.r += Channel(pixel, 16);
  tone.g += Channel(pixel, 8);
  tone.b += Channel(pixel, 0);
  ++tone.count;
}

// Whether a pixel within `ring` pixels of (x, y), inside the rectangle from
// (x0, y0) to before (x1, y1), is one of them.
template <typename Them> bool WithinRing(int x, int y, int ring, int x0, int y0, int x1, int y1, Them them) {
  for (int dy = -ring; dy <= ring; ++dy)
    for (int dx = -ring; dx <= ring; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= x0 && py >= y0 && px < x1 && py < y1 && them(px, py))
        return true;
    }
  return false;
}

void Finish(Tone& tone) {
  if (tone.count == 0)
    return;
  tone.r /= double(tone.count);
  tone.g /= double(tone.count);
  tone.b /= double(tone.count);
}

// A frame with the game's clock standing still (the world camera's lists of
// what is in view live only inside a frame), the display on or off, kept
// under the name: two such frames in a row differ only in what the test
// changed between them.
const e2e::Shot& Still(const char* name, bool display) {
  HUDManager& hud = HUDManager::GetRef();
  const bool enabled = hud.mbEnabled;
  hud.mbEnabled = display && enabled;
  gametest::GameClock::Hold(true);
  Frame();
  gametest::GameClock::Hold(false);
  hud.mbEnabled = enabled;
  return e2e::TakeShot(name);
}

const e2e::Shot& Bare(const char* name) { return Still(name, false); }

bool PlayShows() {
  const HUDManager& hud = HUDManager::GetRef();
  return !hud.mbLetterbox && hud.mbShowHud && hud.meFadeMode == HUDManager::EFADE_NONE;
}

// The model drawables of the entity: every mesh's enabled flag is switched
// off while hidden and restored after.
struct HiddenModels {
  static constexpr int kMaxMeshes = 128;
  vix::lev2::XgmModelInst* insts[8] = {};
  bool enabled[8][kMaxMeshes] = {};
  int count = 0;

  explicit HiddenModels(const vix::ent::Entity* entity) {
    for (vix::ent::Drawable* drawable : entity->GetDrawables()) {
      auto* model = dynamic_cast<vix::ent::ModelDrawable*>(drawable);
      if (model == nullptr || model->GetModelInst() == nullptr || count == 8)
        continue;
      vix::lev2::XgmModelInst* inst = model->GetModelInst();
      for (int i = 0; i < kMaxMeshes; ++i) {
        enabled[count][i] = inst->IsMeshEnabled(i);
        if (enabled[count][i])
          inst->DisableMesh(i);
      }
      insts[count++] = inst;
    }
  }
  ~HiddenModels() {
    for (int m = 0; m < count; ++m)
      for (int i = 0; i < kMaxMeshes; ++i)
        if (enabled[m][i])
          insts[m]->EnableMesh(i);
  }
};

} // namespace

double Tone::Hue() const {
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  const double c = hi - lo;
  if (c <= 0.0)
    return 0.0;
  double h = 0.0;
  if (hi == r)
    h = std::fmod((g - b) / c + 6.0, 6.0);
  else if (hi == g)
    h = (b - r) / c + 2.0;
  else
    h = (r - g) / c + 4.0;
  return h * 60.0;
}

double Tone::Chroma() const { return std::max({r, g, b}) - std::min({r, g, b}); }

double HueDistance(const Tone& a, const Tone& b) {
  const double d = std::fabs(a.Hue() - b.Hue());
  return std::min(d, 360.0 - d);
}

bool ReachMainMenu() {
  e2e::PlayOnTheGameClock();
  Driver();
  return FramesUntil([] { return InScene("data://levels/menu/menu.qsx") && MenuManager::GetTopMenu() != nullptr; },
                     50);
}

bool StartLevel(const char* level) {
  gametest::EndRunningLevel();
  char path[256];
  std::snprintf(path, sizeof path, "data://%s.qsx", level);
  if (!Driver().SetPendingScenePath(path))
    return false;
  if (!FramesUntil([&] { return InScene(path); }, 20))
    return false;
  const double started = gametest::GameClock::Seconds();
  // An intro cinematic is skipped by the chord: 1 and C held, then Return.
  HUDManager& hud = HUDManager::GetRef();
  for (int attempt = 0; attempt < 20 && !PlayShows(); ++attempt) {
    if (hud.mbLetterbox) {
      gametest::PushKey(SDL_SCANCODE_1, true);
      gametest::PushKey(SDL_SCANCODE_C, true);
      Frame();
      gametest::Chord({SDL_SCANCODE_RETURN});
      gametest::PushKey(SDL_SCANCODE_1, false);
      gametest::PushKey(SDL_SCANCODE_C, false);
    }
    FramesUntil(PlayShows, 30);
  }
  if (!PlayShows())
    return false;
  std::printf("look: %s shows play %.2f s of game time after its start\n", level,
              gametest::GameClock::Seconds() - started);
  // The camera settles behind the active character for a second: on the
  // game's one clock, the same moment in every run.
  for (int i = 0; i < 30; ++i)
    Frame();
  return PlayShows();
}

Standing MeasureEntity(const char* name, std::initializer_list<const char*> everyone, int ring, bool& found) {
  Standing standing;
  found = false;
  tolv::TolvSceneInst* scene = Driver().GetScene();
  auto find = [&](const char* n) {
    return scene != nullptr ? scene->FindEntity(vix::AddPooledString(n)) : nullptr;
  };
  vix::ent::Entity* entity = find(name);
  if (entity == nullptr)
    return standing;
  const e2e::Shot* shown = &Bare("look-shown");
  const e2e::Shot* hidden = nullptr;
  {
    HiddenModels models(entity);
    if (models.count == 0)
      return standing;
    hidden = &Bare("look-hidden");
  }
  // The ground: every one of them hidden, so that a neighbour standing
  // close is not taken for the ground.
  const e2e::Shot* ground = nullptr;
  {
    std::unique_ptr<HiddenModels> all[16];
    int n = 0;
    for (const char* other : everyone)
      if (vix::ent::Entity* e = find(other); e != nullptr && n < 16)
        all[n++] = std::make_unique<HiddenModels>(e);
    ground = &Bare("look-ground");
  }
  found = true;
  if (!shown->Valid() || !hidden->Valid() || !ground->Valid() || shown->w != hidden->w || shown->h != hidden->h ||
      ground->w != shown->w || ground->h != shown->h)
    return standing;
  const int w = shown->w, h = shown->h;
  // The entity's own pixels: where the two frames differ.
  static unsigned char sMask[4096 * 4096 / 8];
  if (size_t(w) * size_t(h) > sizeof sMask * 8)
    return standing;
  auto own = [&](int x, int y) {
    const size_t i = size_t(y) * size_t(w) + size_t(x);
    return (sMask[i / 8] >> (i % 8)) & 1;
  };
  std::memset(sMask, 0, (size_t(w) * size_t(h) + 7) / 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = shown->At(x, y), b = hidden->At(x, y);
      int d = 0;
      for (int shift : {0, 8, 16})
        d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
      if (d > 16) {
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        sMask[i / 8] = uint8_t(sMask[i / 8] | (1u << (i % 8)));
        Add(standing.own, a);
      }
    }
  // The ground around them: the hidden frame within `ring` pixels.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (own(x, y))
        continue;
      if (WithinRing(x, y, ring, 0, 0, w, h, own))
        Add(standing.around, ground->At(x, y));
    }
  Finish(standing.own);
  Finish(standing.around);
  return standing;
}

namespace {

// The share of the bare frame's pixels in the area whose three channels
// all pass.
template <typename Pass> double ShareOfBare(const char* name, const Area& area, Pass pass) {
  const e2e::Shot& shot = Bare(name);
  if (!shot.Valid())
    return 1.0;
  const int x0 = int(area.left * shot.w), y0 = int(area.top * shot.h);
  const int x1 = int(area.right * shot.w), y1 = int(area.bottom * shot.h);
  size_t count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = shot.At(x, y);
      count += pass(Channel(c, 16)) && pass(Channel(c, 8)) && pass(Channel(c, 0)) ? 1 : 0;
    }
  return x1 > x0 && y1 > y0 ? double(count) / double(size_t(x1 - x0) * size_t(y1 - y0)) : 1.0;
}

} // namespace

double ShareNearBlack(int level, const Area& area) {
  return ShareOfBare("look-black", area, [&](int channel) { return channel < level; });
}

double ShareNearWhite(int level) {
  return ShareOfBare("look-white", Area{}, [&](int channel) { return channel >= level; });
}

const e2e::Shot& Picture(const char* name) { return Still(name, true); }

namespace {

// The relative luminance of a mean colour (its channels 0 to 255).
double Relative(const Tone& tone) {
  auto linear = [](double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(tone.r) + 0.7152 * linear(tone.g) + 0.0722 * linear(tone.b);
}

} // namespace

double ContrastRatio(const Tone& a, const Tone& b) {
  const double la = Relative(a), lb = Relative(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace look
