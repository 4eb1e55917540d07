// Archive: any bytes read as a tree of objects of one registered class, each holding numbers,
// a string, a counted list and child objects, as model files do.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "FuzzSupport.h"
#include "platform/archive/Archive.h"

using namespace fenrik::archive;

namespace {

class FuzzNode;
std::set<FuzzNode*>& Pool() {
  static std::set<FuzzNode*> pool;
  return pool;
}

// Objects are owned by the pool: the archive hands out objects read before again.
class FuzzNode : public CObject {
 public:
  FuzzNode() { Pool().insert(this); }
  ~FuzzNode() override { Pool().erase(this); }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) return;
    ar.ReadLong();
    ar.ReadDouble();
    ar.ReadString();
    const std::uint32_t n = ar.ReadCountChecked(4);
    for (std::uint32_t i = 0; i < n; ++i) ar.ReadFloat();
    const std::uint8_t children = ar.ReadByte();
    for (std::uint8_t i = 0; i < children % 4; ++i) ar.ReadObject("CFuzzNode");
  }
  const char* GetArchiveClassName() const override { return "CFuzzNode"; }
};

const bool kRegistered = RegisterArchiveClass("CFuzzNode", [] { return std::make_unique<FuzzNode>(); });

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)kRegistered;
  {
    CArchive ar(std::vector<std::uint8_t>(data, data + size));
    try {
      while (ar.Remaining() > 0) {
        switch (ar.ReadByte() % 6) {
          case 0: ar.ReadObject(); break;
          case 1: ar.ReadString(); break;
          case 2: ar.ReadCount(); break;
          case 3: ar.ReadInt64(); break;
          case 4: ar.ReadShort(); break;
          default: ar.ReadObject("CFuzzNode"); break;
        }
      }
    } catch (const ArchiveError&) {
    }
  }
  while (!Pool().empty()) delete *Pool().begin();
  return 0;
}
