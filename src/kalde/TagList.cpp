#include "kalde/TagList.h"

#include <mutex>
#include <stdexcept>
#include <utility>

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
