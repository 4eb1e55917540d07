#pragma once
// The entries in which two snapshots of a folder differ (entry name to its content), one line
// each, for a failing test's message.
#include <map>
#include <string>
#include <vector>

namespace testing_support {

inline std::string FolderChanges(const std::map<std::string, std::vector<std::string>>& before,
                                 const std::map<std::string, std::vector<std::string>>& after) {
  std::string text;
  for (const auto& [name, content] : before) {
    const auto it = after.find(name);
    if (it == after.end()) text += "  gone: " + name + "\n";
    else if (it->second != content) text += "  changed: " + name + "\n";
  }
  for (const auto& [name, content] : after)
    if (!before.count(name)) text += "  new: " + name + "\n";
  return text;
}

}  // namespace testing_support
