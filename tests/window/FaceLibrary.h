#pragma once
// A window test library whose frame and divider records carry KALDE files: the files' flux tags
// are held in memory and handed to the tag-list reader, so a window face can be built from the
// records without a KALDE program.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "geometry/TempBand3D.h"
#include "kalde/TagList.h"
#include "WindowTestLibrary.h"

namespace windowtest {

inline std::map<std::string, std::vector<CTagNodeList>>& FaceModels() {
  static std::map<std::string, std::vector<CTagNodeList>> m;
  return m;
}

// The tag lists a KALDE file of the profile would hold.
inline std::vector<CTagNodeList> ToKalde(const ProfileTagList& tags) {
  std::vector<CTagNodeList> out;
  for (const ProfileTag& t : tags) {
    CTagNodeList list(t.name, {});
    std::int16_t n = 1;
    for (const ProfileTagNode& p : t.nodes)
      list.AddNode(CTagData{n++, static_cast<std::int16_t>(p.marker), p.x, p.y, p.temperature});
    out.push_back(std::move(list));
  }
  return out;
}

struct FaceLibrary : WindowLibrary {
  FaceLibrary() {
    FaceModels().clear();
    CTagList::SetReader([](const std::filesystem::path& path, int, std::vector<CTagNodeList>& tags) {
      const auto it = FaceModels().find(path.string());
      if (it == FaceModels().end()) return false;
      tags = it->second;
      return true;
    });
  }
  ~FaceLibrary() { CTagList::SetReader(nullptr); }
  // A frame or divider record whose KALDE file holds the profile's tags.
  void AddProfileRecord(const char* table, int id, const CDPolyLine3DWithTemp& profile) {
    AddComponent(table, {id, 2.0f, 2.2f, 50.0f});
    const std::string name = std::string(table) + std::to_string(id) + ".thm";
    std::ofstream(dir.path / name) << "model";
    FaceModels()[(dir.path / name).string()] = ToKalde(profile.ToTags());
    Run(std::string("UPDATE [") + table + "] SET [Filename] = '" + name + "' WHERE [ID] = " + std::to_string(id));
  }
  // The record's KALDE file holds these tags (a real model's) instead.
  void UseModel(const char* table, int id, const std::vector<CTagNodeList>& tags) {
    FaceModels()[(dir.path / (std::string(table) + std::to_string(id) + ".thm")).string()] = tags;
  }
  // The sample members with KALDE files: frame 1, mullion (frame 2) and bar (divider 3).
  void AddSampleProfiles() {
    CDPolyLine3DWithTemp frame, mullion, divider;
    frame.MakeTestProfile(-2, 12, 18, 60, 50, 63.5);
    mullion.MakeTestDividerProfile(4, 14, 18, 70, 80, 63.5);
    divider.MakeTestDividerProfile(8, 15, 18, 20, 25, 63.5);
    AddProfileRecord("frame", 1, frame);
    AddProfileRecord("frame", 2, mullion);
    AddProfileRecord("divider", 3, divider);
  }
};

}  // namespace windowtest
