#pragma once
// The flux tags of a KALDE result as the profile readers take them: per tag its name and its
// nodes (position, temperature, and the marker 1 at a node that starts a boundary segment).
// The window library fills them from KALDE files; tests fill them in memory.
#include <string>
#include <vector>

struct ProfileTagNode {
  float x = 0, y = 0;
  float temperature = 0;
  int marker = 0;
};

struct ProfileTag {
  std::string name;
  std::vector<ProfileTagNode> nodes;
};

using ProfileTagList = std::vector<ProfileTag>;
