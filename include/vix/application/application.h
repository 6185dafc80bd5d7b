// The base of the game's application object: made current once, initialised
// with the command line and updated once per frame.
#pragma once

namespace vix {

class AppContextStack;
class Object;

namespace event {
class Event;
}

class Application {
public:
  Application() = default;
  virtual ~Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Stores this application as the current one.
  virtual AppContextStack& MakeCurrent();
  // The game parses its options here.
  virtual bool Init(int argc, char** argv) = 0;
  // The per-frame hook.
  virtual void Update() {}
  // Event notifications; the base handles none.
  virtual bool Notify(const event::Event* event);
  // The object that scripts call as "Invokation"; the engine has none.
  virtual Object* GetInvokationContext() { return nullptr; }
};

} // namespace vix
