/*
 * Holds the two registration points between the main window, its views and the application. Both
 * keep plain pointers without owning them, so a registered object must be unregistered before it
 * is destroyed. They differ when empty: GetMainFrameServices gives null, which callers must test,
 * while GetApplicationServices falls back to a built-in implementation.
 */
#include "mainframe/MainFrameServices.h"

#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"

namespace {
MainFrameServices* theServices = nullptr;
}

MainFrameServices* GetMainFrameServices() { return theServices; }
void SetMainFrameServices(MainFrameServices* services) { theServices = services; }

namespace {

class DirectServices : public ApplicationServices {
 public:
  void CloseDatabase() override {
    if (GetMainDatabase().IsOpen()) GetMainDatabase().Close();
  }
  bool OpenMainDatabase(const std::string& path) override {
    try {
      GetMainDatabase().Open(1, path, false, false, "");
      // Reached only if Open did not throw, so a failed open leaves the recorded path unchanged.
      RunningProgram().m_strMainDatabasePath = path;
      return true;
    } catch (const std::exception& e) {
      ShowMessageText(std::string("The database could not be opened: ") + e.what());
      return false;
    }
  }
  bool IsDatabaseOpening() const override { return opening; }
  void SetDatabaseOpening(bool on) override { opening = on; }
  int GetVisualStyle() const override { return look; }
  void SetVisualStyle(int l) override { look = l; }
  std::string GetTitle() const override { return "FENRIK"; }
  bool opening = false;
  int look = 0;
};

ApplicationServices* theApplicationServices = nullptr;

}  // namespace

ApplicationServices& GetApplicationServices() {
  // Created on first use and kept, so its flags survive while other services are installed.
  static DirectServices direct;
  return theApplicationServices ? *theApplicationServices : direct;
}

void SetApplicationServices(ApplicationServices* services) { theApplicationServices = services; }
