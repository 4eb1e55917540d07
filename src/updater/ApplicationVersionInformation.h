#pragma once
// What is installed, as the update checker sees it: components, each a list of version entries
// with one primary entry whose version decides which updates are offered. All entries are sent
// with the query and shown as the current versions.
#include <string>
#include <vector>

#include "updater/VersionNumber.h"

namespace updater {

struct LocalVersion {
  VersionNumber version;             // 0.0.0: not installed
  std::string label;                 // shown before the version
  std::string installerProductCode;  // upper-case GUID text without braces
  int checkInstallation = 0;         // offer another installation only when it is not installed
};

struct LocalComponent {
  std::string name;  // sent with the query, matched against the reply's program names
  std::vector<LocalVersion> versions;
  int primaryIndex = 0;

  // One line per entry: the label and its version, or the label and " Not Installed".
  std::string ToString() const;
};

class ApplicationVersionInformation {
 public:
  virtual ~ApplicationVersionInformation() = default;
  // A copy of the component list; safe to call from a worker thread while nothing refreshes.
  virtual std::vector<LocalComponent> GetComponents() const = 0;
  virtual void Refresh() = 0;
};

}  // namespace updater
