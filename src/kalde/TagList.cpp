#include "kalde/TagList.h"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "base/Utilities.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

namespace {

std::mutex& ReaderMutex() {
  static std::mutex mutex;
  return mutex;
}

CTagList::Reader& TheReader() {
  static CTagList::Reader reader;
  return reader;
}

}  // namespace

const CTagData& CTagNodeList::GetNode(int i) const {
  if (i < 0 || i >= GetNodeCount())
    throw std::invalid_argument("tag node index " + std::to_string(i) + " outside 0.." +
                                std::to_string(GetNodeCount() - 1));
  return m_nodes[static_cast<size_t>(i)];
}

void CTagList::SetReader(Reader reader) {
  std::lock_guard lock(ReaderMutex());
  TheReader() = std::move(reader);
}

bool CTagList::ReadFromFile(const std::filesystem::path& path, int which) {
  m_tags.clear();
  Reader reader;
  {
    std::lock_guard lock(ReaderMutex());
    reader = TheReader();
  }
  if (!reader) return false;
  std::vector<CTagNodeList> tags;
  bool loaded = false;
  try {
    loaded = reader(path, which, tags);
  } catch (const std::exception&) {
    loaded = false;
  }
  if (loaded) m_tags = std::move(tags);
  return loaded;
}

const CTagNodeList* CTagList::FindTag(const std::string& name) const {
  for (const CTagNodeList& tag : m_tags)
    if (tag.GetName() == name) return &tag;
  return nullptr;
}

void CTagNodeList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(0xBB01);
    ar.WriteWideString(m_name);
    ar.WriteDWord(static_cast<std::uint32_t>(m_nodes.size()));
    for (const CTagData& n : m_nodes) {
      ar.WriteShort(n.nodeNumber);
      ar.WriteShort(n.second);
      ar.WriteFloat(n.x);
      ar.WriteFloat(n.y);
      ar.WriteFloat(n.temperature);
    }
    return;
  }
  const int schema = ReadArchiveSchema(ar);
  m_name = ar.ReadString("flux tag name");
  const std::uint32_t count = ar.ReadDWord("flux tag node count");
  const std::size_t nodeSize = schema >= 1 ? 16 : 14;
  if (count > ar.Remaining() / nodeSize) throw ArchiveError("flux tag node count exceeds the data left");
  m_nodes.clear();
  m_nodes.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    CTagData n;
    n.nodeNumber = ar.ReadShort("flux tag node number");
    n.second = schema >= 1 ? ar.ReadShort("flux tag segment start") : 0;
    n.x = ar.ReadFloat("flux tag node x");
    n.y = ar.ReadFloat("flux tag node y");
    n.temperature = ar.ReadFloat("flux tag node temperature");
    m_nodes.push_back(n);
  }
}

void CTagList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString("FluxTagNodeData");
    ar.WriteWord(0xBB01);
    ar.WriteDWord(static_cast<std::uint32_t>(m_tags.size()));
    for (CTagNodeList& tag : m_tags) tag.Serialize(ar);
    return;
  }
  m_tags.clear();
  ar.ReadString("flux tag list marker");
  if ((ar.ReadWord("flux tag list schema") >> 8) != 0xBB) throw ArchiveError("flux tag list: bad schema word");
  const std::uint32_t count = ar.ReadDWord("flux tag count");
  // A tag takes at least its name's length byte and its node count.
  if (count > ar.Remaining() / 5) throw ArchiveError("flux tag count exceeds the data left");
  m_tags.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    CTagNodeList tag;
    tag.Serialize(ar);
    m_tags.push_back(std::move(tag));
  }
}
