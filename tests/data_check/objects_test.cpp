// The sample world's readable files: the language, the menus, the object
// files (scenes, archetypes, state machines) and what they name, where the
// levels place their characters, and the limits the game's code holds.
#include "data_check_testing.h"

#include "common/application/levels.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/camera/CameraSector.h"
#include "common/components/collide/NavMesh.h"
#include "common/menu/menufile.h"
#include "common/menu/menuitems.h"
#include "common/menu/menumanager.h"
#include "pkg/chsm/asset.h"
#include "pkg/chsm/component.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/scene.h"
#include "vix/Localization/LocalizationManager.h"
#include "vix/Localization/TranslationMap.h"
#include "vix/asset/Asset.h"
#include "vix/object/AABox.h"
#include "vix/object/LoadObject.h"

#include <tinyxml2.h>

#include <cmath>
#include <fstream>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;
using datacheck::Complains;
using datacheck::DataFiles;
using datacheck::kData;
using datacheck::Printed;

void English() {
  static const bool sLoaded = [] {
    datacheck::Window();
    vix::AddPooledString("data://loc/source");
    return vix::LocalizationManager::Instance().Init("en");
  }();
  ASSERT_TRUE(sLoaded);
}

// The language keys the game's code asks for run from 0 to 47.
TEST(SampleTexts, EveryKeyTheGameAsksForHasAText) {
  English();
  vix::TranslationMap* map = vix::LocalizationManager::Instance().GetSourceMap();
  ASSERT_NE(map, nullptr);
  ASSERT_GE(map->GetCount(), 48);
  for (int key = 0; key < 50; ++key)
    EXPECT_GT(std::strlen(vix::GetTranslatedString(key)), 0u) << "key " << key;
}

// One object of a menu file, an XML element with its attributes.
tinyxml2::XMLDocument& MenuDocument() {
  static tinyxml2::XMLDocument sDocument;
  static const bool sRead = sDocument.LoadFile((kData + "menuhud/menu.xml").c_str()) == tinyxml2::XML_SUCCESS;
  EXPECT_TRUE(sRead);
  return sDocument;
}

// Every text of the menu file is one the text table translates.
TEST(SampleMenus, EveryMenuTextIsTranslated) {
  English();
  int texts = 0;
  std::function<void(const tinyxml2::XMLElement*)> visit = [&](const tinyxml2::XMLElement* element) {
    for (; element != nullptr; element = element->NextSiblingElement()) {
      if (const char* text = element->Attribute("Text")) {
        ++texts;
        EXPECT_STRNE(TranslateMenuText(text), "<untranslated>") << text;
      }
      visit(element->FirstChildElement());
    }
  };
  visit(MenuDocument().FirstChildElement());
  EXPECT_GT(texts, 10);
}

// The menu file reads whole, with its fonts, icons and cursor bank, and has
// the pages and items the game's code names.
TEST(SampleMenus, TheMenuFileHasThePagesTheGameOpens) {
  English();
  MenuManager::Reset();
  const std::string printed = Printed([] { TolvMenuInit(); });
  EXPECT_FALSE(Complains(printed)) << printed;
  auto page = [](const char* name) { return MenuManager::FindMenu(vix::AddPooledString(name)); };
  auto named = [](tolv::Menu* menu, const char* name) {
    for (int i = 0; menu != nullptr && i < int(menu->mItems.size()); ++i)
      if (menu->GetItem(i)->mName.c_str() != nullptr && std::strcmp(menu->GetItem(i)->mName.c_str(), name) == 0)
        return menu->GetItem(i);
    return static_cast<tolv::MenuItem*>(nullptr);
  };
  tolv::Menu* main = page("Main");
  ASSERT_NE(main, nullptr);
  int slots = 0;
  for (int i = 0; i < int(main->mItems.size()); ++i)
    slots += dynamic_cast<tolv::ProfileMenuItem*>(main->GetItem(i)) != nullptr ? 1 : 0;
  EXPECT_EQ(slots, 3);
  tolv::Menu* remove = page("Delete Profile");
  ASSERT_NE(remove, nullptr);
  ASSERT_GE(remove->mItems.size(), 2u);
  auto* confirm = dynamic_cast<tolv::CallbackMenuItem*>(remove->GetItem(1));
  ASSERT_NE(confirm, nullptr);
  EXPECT_STREQ(confirm->mName.c_str(), "Delete Profile");
  for (const char* name : {"Pause", "MenuPause"})
    EXPECT_NE(page(name), nullptr) << name;
  EXPECT_NE(named(page("Pause"), "Resume"), nullptr);
  EXPECT_NE(named(page("MenuPause"), "Resume"), nullptr);
  int exits = 0, quits = 0;
  const tinyxml2::XMLElement* pages = MenuDocument().FirstChildElement("Menus");
  ASSERT_NE(pages, nullptr);
  int read = 0;
  for (auto* element = pages->FirstChildElement(); element != nullptr; element = element->NextSiblingElement(), ++read) {
    tolv::Menu* menu = page(element->Attribute("Name"));
    ASSERT_NE(menu, nullptr) << element->Attribute("Name");
    EXPECT_LE(menu->mItems.size(), size_t(tolv::Menu::kMaxItems));
    exits += named(menu, "Do Exit") != nullptr ? 1 : 0;
    quits += named(menu, "Do Quit") != nullptr ? 1 : 0;
  }
  EXPECT_EQ(read, MenuManager::GetNumMenus());
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(quits, 1);

  // The level select offers only worlds whose first level exists.
  tolv::Menu* select = page("Level Select");
  ASSERT_NE(select, nullptr);
  tolv::BuildLevelList();
  std::set<int> worlds;
  for (int i = 0; i < int(select->mItems.size()); ++i) {
    auto* world = dynamic_cast<tolv::LevelSelectMenuItem*>(select->GetItem(i));
    if (world == nullptr)
      continue;
    worlds.insert(world->miWorldIndex);
    std::string first;
    for (const vix::PoolString& level : tolv::gLevelList)
      if (tolv::WorldIndexFromScenePath(level) == world->miWorldIndex + 1) {
        first = level.c_str();
        break;
      }
    EXPECT_TRUE(fs::exists(kData + first + ".qsx")) << "world " << world->miWorldIndex + 1 << ": " << first;
  }
  EXPECT_EQ(worlds, (std::set<int>{0, 1}));
  MenuManager::Reset();
}

// Every menu text fits the box it is drawn in, measured as the menus measure
// it (the decorative font, the item's text scale) with 8 pixels to spare on
// each side: the items' own texts and the slots' "New Game" in their frames,
// the pages' titles across a 640-pixel screen or their page's panel (item
// boxes are pixels, so a 1024 x 768 screen gives them the same room), and
// the level-end footer in its 350-pixel panel.
TEST(SampleMenus, EveryMenuTextFitsItsBox) {
  English();
  MenuManager::Reset();
  const std::string printed = Printed([] { TolvMenuInit(); });
  ASSERT_FALSE(Complains(printed)) << printed;
  ASSERT_NE(MenuManager::GetCurrentFont(), nullptr);
  int measured = 0;
  for (const char* name : {"Main", "Level Select", "Delete Profile", "Pause", "Exit Confirm", "MenuPause",
                           "Quit Confirm"}) {
    tolv::Menu* menu = MenuManager::FindMenu(vix::AddPooledString(name));
    ASSERT_NE(menu, nullptr) << name;
    // A page in the middle of the screen draws its title across its own
    // panel, so the title fits the panel; its items stand in the panel's
    // middle.
    const float room = menu->HasFixedLayout() ? 640.0f : menu->mSize.x;
    if (!menu->mTitle.empty()) {
      EXPECT_LE(MenuManager::MeasureText(menu->mTitle.c_str(), 1.0f).x, room - 16.0f) << name;
      ++measured;
    }
    if (!menu->HasFixedLayout())
      for (int i = 0; i < int(menu->mItems.size()); ++i) {
        const tolv::MenuItem* item = menu->GetItem(i);
        const float left = item->mPosition.x * menu->mSize.x;
        const float right = menu->mSize.x - left - item->mSize.x;
        EXPECT_GE(std::min(left, right), 8.0f) << name << ": " << item->mName.c_str();
        EXPECT_NEAR(left, right, 2.0f) << name << ": " << item->mName.c_str();
      }
    for (int i = 0; i < int(menu->mItems.size()); ++i) {
      tolv::MenuItem* item = menu->GetItem(i);
      const bool slot = dynamic_cast<tolv::ProfileMenuItem*>(item) != nullptr;
      const char* text = slot ? vix::GetTranslatedString(15) : item->mText.c_str();
      if (text == nullptr || text[0] == 0)
        continue;
      const float width = MenuManager::MeasureText(text, item->mfTextScale).x;
      EXPECT_LE(width, item->mSize.x - 16.0f) << name << ": \"" << text << "\" in " << item->mSize.x;
      ++measured;
    }
  }
  const char* footer = vix::GetTranslatedString(5);
  EXPECT_LE(MenuManager::MeasureText(footer, 1.0f).x, 350.0f - 16.0f) << footer;
  EXPECT_GT(measured, 12);
}

// ---- object files

struct ObjectFile {
  std::string name; // relative to data/, without ".qsx"
  tinyxml2::XMLDocument document;
};

std::vector<std::unique_ptr<ObjectFile>> ObjectFiles() {
  std::vector<std::unique_ptr<ObjectFile>> files;
  for (const char* folder : {"levels", "archetypes", "chsms"})
    for (const std::string& name : DataFiles(folder, ".qsx")) {
      auto file = std::make_unique<ObjectFile>();
      file->name = name;
      EXPECT_EQ(file->document.LoadFile((kData + name + ".qsx").c_str()), tinyxml2::XML_SUCCESS) << name;
      files.push_back(std::move(file));
    }
  return files;
}

void Elements(const tinyxml2::XMLElement* element, const char* tag,
              const std::function<void(const tinyxml2::XMLElement*)>& visit) {
  for (; element != nullptr; element = element->NextSiblingElement()) {
    if (std::strcmp(element->Name(), tag) == 0)
      visit(element);
    Elements(element->FirstChildElement(), tag, visit);
  }
}

// The classes a file names that this program has not registered.
std::set<std::string> MissingClasses(const ObjectFile& file) {
  std::set<std::string> missing;
  Elements(file.document.FirstChildElement(), "object", [&](const tinyxml2::XMLElement* object) {
    const char* type = object->Attribute("type");
    if (type != nullptr && vix::rtti::Class::FindClass(vix::PieceString(type)) == nullptr)
      missing.insert(type);
  });
  return missing;
}

// Every file reads through the object reader without a complaint (an
// unknown property is an "ERROR: " line naming the file, the class and the
// property); a file naming a class that nothing registers is a fault of the
// data, named with its classes.
TEST(SampleObjects, EveryObjectFileReadsWithoutAComplaint) {
  datacheck::Window();
  int read = 0;
  for (const auto& file : ObjectFiles()) {
    const std::set<std::string> missing = MissingClasses(*file);
    if (!missing.empty()) {
      std::string names;
      for (const std::string& name : missing)
        names += " " + name;
      ADD_FAILURE() << file->name << " names classes nothing registers:" << names;
      continue;
    }
    vix::Object* object = nullptr;
    const std::string printed = Printed([&] { object = vix::LoadObject(("data://" + file->name + ".qsx").c_str()); });
    EXPECT_NE(object, nullptr) << file->name;
    EXPECT_FALSE(Complains(printed)) << file->name << ": " << printed;
    // A machine's tree belongs to the asset that holds its root. A shared
    // archetype is an asset the game keeps for the whole run, and what its
    // file holds inline (a spawner's own archetype) is kept with it: so is
    // the object read here.
    if (auto* machine = dynamic_cast<vix::chsm::Component*>(object)) {
      vix::chsm::ComponentAsset holder;
      holder.SetRoot(machine);
    } else if (file->name.rfind("archetypes/", 0) == 0) {
      static auto* sKept = new std::vector<vix::Object*>;
      sKept->push_back(object);
    } else {
      delete object;
    }
    ++read;
  }
  EXPECT_GT(read, 0);
}

// What the check above catches: a misspelt property is an "ERROR: " line
// naming the file, the class and the property (no address), and a class that
// nothing registers is found before the file is read.
TEST(SampleObjects, AMisspeltPropertyAndAnUnknownClassAreFound) {
  datacheck::Window();
  const fs::path path = fs::temp_directory_path() / "data_check_misspelt.qsx";
  {
    std::ofstream out(path);
    out << "<object type='PropArchetype' id='0'><property name='EntityPoolSise'>3</property></object>\n";
  }
  vix::Object* object = nullptr;
  const std::string printed = Printed([&] { object = vix::LoadObject(path.string().c_str()); });
  std::unique_ptr<vix::Object> loaded(object);
  fs::remove(path);
  EXPECT_TRUE(Complains(printed)) << printed;
  EXPECT_NE(printed.find("ERROR: "), std::string::npos) << printed;
  EXPECT_NE(printed.find(path.string() + ": a PropArchetype has no property \"EntityPoolSise\""), std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("<0"), std::string::npos) << "no address: " << printed;

  ObjectFile file;
  file.name = "unknown class";
  ASSERT_EQ(file.document.Parse("<object type='Ent3dArchetype' id='0'><property name='Components'><item key='a'>"
                                "<reference category='ObjectClass'><object type='NoSuchComponentData' id='1'/>"
                                "</reference></item></property></object>"),
            tinyxml2::XML_SUCCESS);
  EXPECT_EQ(MissingClasses(file), std::set<std::string>{"NoSuchComponentData"});
}

// The state machines load as the asset loader takes them: a checked tree.
TEST(SampleObjects, EveryStateMachineLoadsAsAMachine) {
  datacheck::Window();
  for (const std::string& name : DataFiles("chsms", ".qsx")) {
    vix::chsm::ComponentAsset* machine = nullptr;
    const std::string printed = Printed([&] { machine = vix::asset::LoadAsset<vix::chsm::ComponentAsset>(("data://" + name).c_str()); });
    ASSERT_NE(machine, nullptr) << name;
    EXPECT_NE(machine->GetRoot(), nullptr) << name;
    EXPECT_FALSE(Complains(printed)) << name << ": " << printed;
  }
}

// Every particle system draws an image: without one its particles are
// plain white squares.
TEST(SampleObjects, EveryParticleSystemDrawsATexture) {
  int systems = 0;
  for (const auto& file : ObjectFiles())
    Elements(file->document.FirstChildElement(), "object", [&](const tinyxml2::XMLElement* object) {
      if (object->Attribute("type", "ParticleItem") == nullptr)
        return;
      ++systems;
      bool textured = false;
      for (const tinyxml2::XMLElement* property = object->FirstChildElement("property"); property != nullptr;
           property = property->NextSiblingElement("property"))
        textured = textured || property->Attribute("name", "Texture") != nullptr;
      EXPECT_TRUE(textured) << file->name << ": a particle system (line " << object->GetLineNum()
                            << ") names no texture";
    });
  EXPECT_GT(systems, 0);
}

// Every asset, mesh and script the object files name is a file of data/.
TEST(SampleObjects, EveryFileTheObjectsNameExists) {
  const std::map<std::string, std::vector<std::string>> extensions = {
      {"xgmodel", {".xgm"}},      {"xganim", {".xga"}},        {"lev2::audiobank", {".xab"}},
      {"lev2::audiostream", {".wav", ".mp3"}}, {"component", {".qsx"}}, {"ArchetypeAsset", {".qsx"}},
      {"lev2tex", {".dds", ".tga", ".png"}}};
  auto exists = [](std::string name, const std::vector<std::string>& endings) {
    if (name.rfind("data://", 0) == 0)
      name = name.substr(7);
    for (const std::string& ending : endings)
      if (fs::exists(kData + name + ending))
        return true;
    return false;
  };
  int named = 0;
  for (const auto& file : ObjectFiles()) {
    const tinyxml2::XMLElement* root = file->document.FirstChildElement();
    Elements(root, "reference", [&](const tinyxml2::XMLElement* reference) {
      if (reference->Attribute("category", "AssetClass") == nullptr)
        return;
      std::string text = reference->GetText() != nullptr ? reference->GetText() : "";
      const size_t split = text.find("\" \"");
      ASSERT_NE(split, std::string::npos) << file->name << ": " << text;
      const std::string type = text.substr(1, split - 1);
      const std::string name = text.substr(split + 3, text.size() - split - 4);
      ASSERT_TRUE(extensions.count(type)) << file->name << ": " << type;
      EXPECT_TRUE(exists(name, extensions.at(type))) << file->name << ": " << name;
      ++named;
    });
    Elements(root, "property", [&](const tinyxml2::XMLElement* property) {
      const char* text = property->GetText();
      if (property->Attribute("name", "NavMesh") != nullptr && text != nullptr) {
        EXPECT_TRUE(exists(std::string(text).substr(1, std::strlen(text) - 2), {".nav"})) << file->name << ": " << text;
        ++named;
      }
      if (property->Attribute("name", "ScriptMap") == nullptr)
        return;
      for (auto* item = property->FirstChildElement("item"); item != nullptr; item = item->NextSiblingElement("item")) {
        // The script component takes the name with its extension.
        const std::string script = item->GetText();
        EXPECT_TRUE(script.size() > 6 && script.compare(script.size() - 5, 4, ".qsc") == 0) << file->name << ": " << script;
        EXPECT_TRUE(exists(script.substr(1, script.size() - 2), {""})) << file->name << ": " << script;
        ++named;
      }
    });
  }
  EXPECT_GT(named, 100);
}

// ---- levels

struct Placement {
  std::string entity;
  std::string archetype; // the class of its archetype
  vix::TVector3<float> position;
  std::map<std::string, std::string> variables;
};

struct Level {
  std::string name;
  std::string mesh;
  std::vector<Placement> placements;
};

// A scene file read as text: its mesh and what it places where.
Level ReadLevel(const ObjectFile& file) {
  Level level;
  level.name = file.name;
  std::map<std::string, std::string> classes; // archetype object id to class
  const tinyxml2::XMLElement* root = file.document.FirstChildElement();
  Elements(root, "object", [&](const tinyxml2::XMLElement* object) {
    classes[object->Attribute("id")] = object->Attribute("type");
  });
  Elements(root, "property", [&](const tinyxml2::XMLElement* property) {
    if (property->Attribute("name", "NavMesh") != nullptr) {
      const std::string text = property->GetText();
      level.mesh = text.substr(1, text.size() - 2);
    }
  });
  Elements(root, "object", [&](const tinyxml2::XMLElement* object) {
    if (object->Attribute("type", "Ent3dEntData") == nullptr)
      return;
    Placement placement;
    placement.entity = object->Parent()->Parent()->ToElement()->Attribute("key");
    for (auto* property = object->FirstChildElement("property"); property != nullptr;
         property = property->NextSiblingElement("property")) {
      if (property->Attribute("name", "Archetype") != nullptr)
        placement.archetype = classes[property->FirstChildElement("backreference")->Attribute("id")];
      if (property->Attribute("name", "DagNode") != nullptr) {
        const char* matrix = property->FirstChildElement("object")->FirstChildElement("property")->GetText();
        float m[16] = {};
        std::sscanf(matrix, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &m[0], &m[1], &m[2], &m[3], &m[4],
                    &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]);
        placement.position = vix::TVector3<float>(m[12], m[13], m[14]);
      }
      if (property->Attribute("name", "VariableMap") != nullptr)
        for (auto* item = property->FirstChildElement("item"); item != nullptr; item = item->NextSiblingElement("item")) {
          std::string value = item->GetText();
          placement.variables[item->Attribute("key")] = value.substr(2, value.size() - 4); // "\"text\""
        }
    }
    level.placements.push_back(placement);
  });
  return level;
}

std::vector<Level> Levels() {
  std::vector<Level> levels;
  for (const auto& file : ObjectFiles())
    if (file->name.rfind("levels/", 0) == 0)
      levels.push_back(ReadLevel(*file));
  return levels;
}

// The ground height of a ground triangle at (x, z).
float GroundHeight(const tolv::ent::NavMeshData& mesh, int tri, float x, float z) {
  const tolv::ent::NavTri& t = mesh.GetTri(tri);
  const auto& a = mesh.GetVert(t.miVerts[0]);
  const auto& b = mesh.GetVert(t.miVerts[1]);
  const auto& c = mesh.GetVert(t.miVerts[2]);
  const float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
  const float wa = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
  const float wb = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
  return wa * a.y + wb * b.y + (1.0f - wa - wb) * c.y;
}

// The four scenes, each with its world entity, and every character, pickup,
// enemy and exit standing on a ground triangle of its level's mesh.
TEST(SampleLevels, EveryPlacedCharacterAndPickupStandsOnTheGround) {
  datacheck::Window();
  const std::vector<Level> levels = Levels();
  std::set<std::string> names;
  for (const Level& level : levels)
    names.insert(level.name);
  EXPECT_EQ(names, (std::set<std::string>{"levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7", "levels/2/1/2_1",
                                          "levels/menu/menu"}));
  int checked = 0;
  for (const Level& level : levels) {
    tolv::ent::NavMeshData mesh;
    mesh.SetMeshFile(vix::file::Path(level.mesh.c_str()));
    ASSERT_TRUE(mesh.Load()) << level.name << ": " << level.mesh;
    bool world = false;
    for (const Placement& placement : level.placements) {
      world = world || (placement.entity == "world" && placement.archetype == "WorldArchetype");
      if (placement.archetype != "ReferenceArchetype" && placement.archetype != "PropArchetype")
        continue;
      const vix::TVector3<float>& p = placement.position;
      const int tri = mesh.FindTri(p);
      ASSERT_GE(tri, 0) << level.name << ": " << placement.entity << " is over no ground";
      EXPECT_NEAR(GroundHeight(mesh, tri, p.x, p.z), p.y, 1.0f) << level.name << ": " << placement.entity;
      ++checked;
    }
    EXPECT_TRUE(world) << level.name << " has no world entity";
  }
  EXPECT_EQ(checked, 59); // 12 in 1_0, 19 in 1_1, 13 in 1_7, 15 in 2_1
}

// Every level's world gives its game camera sectors it can use (a box with
// an x and z extent and its three curves), and the camera follows wherever
// the level puts something: every placed character, pickup, enemy and exit
// lies in a sector, and the eye the sector asks for there lies in a sector
// too, so it is never clamped against the player.
TEST(SampleLevels, EveryLevelsCameraSectorsCoverWhatItPlaces) {
  datacheck::Window();
  int covered = 0;
  for (const Level& level : Levels()) {
    std::unique_ptr<vix::ent::SceneData> scene;
    const std::string read = Printed([&] {
      scene.reset(dynamic_cast<vix::ent::SceneData*>(vix::LoadObject(("data://" + level.name + ".qsx").c_str())));
    });
    ASSERT_NE(scene, nullptr) << level.name << read;
    EXPECT_FALSE(Complains(read)) << read;
    const auto* world = dynamic_cast<const vix::ent::Archetype*>(scene->FindSceneObject(vix::AddPooledString("world_kind")));
    ASSERT_NE(world, nullptr) << level.name;
    const auto* camera = world->GetComponentDataTable().GetTypedData<tolv::ent::CameraMovableData>();
    ASSERT_NE(camera, nullptr) << level.name << ": the world has no camera sectors";
    const auto& sectors = camera->GetSectors();
    ASSERT_FALSE(sectors.empty()) << level.name;
    for (size_t i = 0; i < sectors.size(); ++i)
      EXPECT_TRUE(sectors[i]->IsUsable()) << level.name << ": sector " << i;
    auto inSome = [&](const vix::TVector3<float>& p) -> const tolv::ent::CameraSector* {
      const tolv::ent::CameraSector* last = nullptr;
      for (const tolv::ent::CameraSector* sector : sectors)
        if (sector->Contains(p))
          last = sector;
      return last;
    };
    for (const Placement& placement : level.placements) {
      if (placement.archetype != "ReferenceArchetype" && placement.archetype != "PropArchetype")
        continue;
      const tolv::ent::CameraSector* sector = inSome(placement.position);
      ASSERT_NE(sector, nullptr) << level.name << ": " << placement.entity << " lies in no camera sector";
      const vix::TVector3<float> eye = placement.position + sector->ComputeEyeOffset(placement.position);
      EXPECT_NE(inSome(eye), nullptr) << level.name << ": the eye for " << placement.entity << " leaves the sectors";
      EXPECT_GT(eye.y, placement.position.y) << level.name << ": " << placement.entity;
      ++covered;
    }
  }
  EXPECT_EQ(covered, 59);
}

// At most eight lights a level; every exit leads to a level that exists; the
// first world's first level holds the four characters.
TEST(SampleLevels, LightsExitsAndCharactersStayInsideWhatTheGameTakes) {
  int exits = 0;
  for (const Level& level : Levels()) {
    int lights = 0;
    std::set<std::string> players;
    for (const Placement& placement : level.placements) {
      lights += placement.archetype == "LightArchetype" ? 1 : 0;
      if (placement.entity.rfind("/player/", 0) == 0)
        players.insert(placement.entity);
      if (placement.entity != "exit")
        continue;
      const std::string target = placement.variables.count("target") ? placement.variables.at("target") : "";
      EXPECT_TRUE(tolv::IsLevelName(target.c_str())) << level.name << ": " << target;
      EXPECT_TRUE(fs::exists(kData + target + ".qsx")) << level.name << ": " << target;
      ++exits;
    }
    EXPECT_LE(lights, 8) << level.name;
    EXPECT_GE(lights, 1) << level.name;
    if (level.name != "levels/menu/menu") {
      EXPECT_EQ(players, (std::set<std::string>{"/player/grix", "/player/kesh", "/player/quorr", "/player/tobble"}))
          << level.name;
    }
  }
  EXPECT_EQ(exits, 4);
}

// Every level starts the world controller, which loads four skull comments
// per character from the general lists and from its world's list: every one
// of them must be there.
TEST(SampleLevels, EverySkullCommentALevelMayDrawExists) {
  const std::vector<std::string> general = {
      "quorr.2.2", "quorr.amb.4.1", "quorr.amb.4.2", "quorr.amb.4.3", "quorr.amb.4.4", "quorr.amb.4.5",
      "quorr.amb.4.6", "quorr.amb.4.7", "quorr.amb.5boss.2", "quorr.amb.5boss.3", "quorr.amb.5spa.1",
      "quorr.amb.5spa.2", "quorr.amb.6dump.1", "quorr.amb.6dump.2", "quorr.amb.6red.2", "quorr.amb.6red.3",
      "quorr.amb.6scrap.3", "quorr.name2", "quorr.web1", "quorr.web2", "kesh.amb.3.1", "kesh.amb.4.1",
      "kesh.amb.4.2", "kesh.amb.4.8", "kesh.amb.5boss.1", "kesh.amb.5gal.2", "kesh.amb.5gal.3", "kesh.amb.5gal.4",
      "kesh.amb.6dump.1", "kesh.amb.6dump.2", "kesh.amb.6dump.3", "kesh.amb.6scrap.2", "kesh.amb.random1",
      "kesh.amb.random2", "grix.amb.4.1", "grix.amb.4.3", "grix.amb.4.4", "grix.amb.4.5", "grix.amb.4.6",
      "grix.amb.6dump.1", "grix.amb.6dump.3", "grix.amb.random1", "grix.web.4", "tobb.amb.4.1", "tobb.amb.4.2",
      "tobb.amb.6dump.1", "tobb.amb.6dump.2", "tobb.amb.6dump.3", "tobb.amb.random2"};
  const std::map<int, std::vector<std::string>> byWorld = {
      {1, {"1/quorr.amb.1.1", "1/quorr.amb.1.2", "1/tobb.amb.1.1"}},
      {3, {"3/quorr.amb.3.1", "3/quorr.amb.3.2", "3/quorr.amb.3room2", "3/kesh.amb.3.2", "3/kesh.amb.3.3",
           "3/grix.amb.3.1", "3/grix.amb.3.2", "3/tobb.amb.3.1", "3/tobb.amb.3.2", "3/tobb.amb.3.room2"}},
      {5, {"5/quorr.amb.5gal.3"}},
      {6, {"6/quorr.amb.6rec.3"}}};
  ASSERT_EQ(general.size(), 49u);
  std::vector<std::string> needed = general;
  for (const Level& level : Levels()) {
    const int world = tolv::WorldIndexFromScenePath(level.name.c_str());
    if (byWorld.count(world))
      needed.insert(needed.end(), byWorld.at(world).begin(), byWorld.at(world).end());
  }
  EXPECT_EQ(needed.size(), 49u + 3u * 3u); // three levels of world 1
  const std::string folder = kData + "audio/streams/randomvo/skulls/";
  for (const std::string& name : needed)
    EXPECT_TRUE(fs::exists(folder + name + ".mp3") || fs::exists(folder + name + ".wav")) << name;
}

} // namespace
