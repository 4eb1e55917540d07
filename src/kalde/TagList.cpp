/*
 * Holds named tags, each a run of mesh nodes cut into segments, and finds, reads and orders them
 * from a model file. ReadFromFile delegates to a reader installed for the whole process.
 * ReadModelFileTags scans the raw file for the list's marker, passes the bytes from there on to
 * Serialize and then has ArrangeAfterRead join and orient the chains. A node whose second is not 0
 * starts a segment, and the first node starts one whatever its second holds; the segment code here
 * relies on that rule.
 */
#include "kalde/TagList.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "base/LibraryFileCheck.h"
#include "base/Utilities.h"
#include "kalde/ResultsMesh.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

namespace {

// Guards TheReader, which is to be touched only while this is held. Being built on first use, both
// also work when SetReader is called during static initialisation.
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
  // An empty list has no valid index, so GetFirstNodeNumber and GetLastNodeNumber throw on it;
  // check GetNodeCount first.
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
    // The reader is copied under the lock and called after its release, so a long read blocks
    // nobody and a reader may itself call SetReader without deadlock.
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
  // Tags are taken over only on success; after a failure the list is empty, as it was cleared at
  // the start.
  if (loaded) m_tags = std::move(tags);
  return loaded;
}

// Compares names with case and returns the first match. The pointer goes into m_tags, so adding a
// tag or reading the list again can invalidate it.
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
  // Two 16-bit values and three floats make 16 bytes; schema 0 lacks the segment start and takes
  // 14. The bound below stops a damaged count from reserving huge memory: 100 bytes left allow at
  // most 6 nodes of 16 bytes.
  const std::size_t nodeSize = schema >= 1 ? 16 : 14;
  if (count > ar.Remaining() / nodeSize) throw ArchiveError("flux tag node count exceeds the data left");
  m_nodes.clear();
  m_nodes.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    CTagData n;
    n.nodeNumber = ar.ReadShort("flux tag node number");
    // With 0 in every node, a tag of schema 0 counts as a single segment.
    n.second = schema >= 1 ? ar.ReadShort("flux tag segment start") : 0;
    n.x = ar.ReadFloat("flux tag node x");
    n.y = ar.ReadFloat("flux tag node y");
    n.temperature = ar.ReadFloat("flux tag node temperature");
    m_nodes.push_back(n);
  }
}

void CTagList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Scan looks for this text in model files, so it has to stay equal to kMarker.
    ar.WriteWideString("FluxTagNodeData");
    ar.WriteWord(0xBB01);
    ar.WriteDWord(static_cast<std::uint32_t>(m_tags.size()));
    for (CTagNodeList& tag : m_tags) tag.Serialize(ar);
    return;
  }
  m_tags.clear();
  ar.ReadString("flux tag list marker");
  // Only the high byte is checked; the low byte may hold any schema number.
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

// ---- Segments and chains ----

int CTagNodeList::GetFirstNodeNumber() const { return GetNode(0).nodeNumber; }
int CTagNodeList::GetLastNodeNumber() const { return GetNode(GetNodeCount() - 1).nodeNumber; }

int CTagNodeList::GetSegmentCount() const {
  int n = 0;
  for (std::size_t i = 0; i < m_nodes.size(); ++i)
    if (i == 0 || m_nodes[i].second != 0) ++n;
  return n;
}

void CTagNodeList::Reverse() {
  std::reverse(m_nodes.begin(), m_nodes.end());
  if (m_nodes.empty()) return;
  // The flags travelled with their nodes, so the old start is now last. Resetting the two ends is
  // enough for a single segment: flags 1 0 0 turn into 0 0 1 and then 1 0 0. Starts inside a
  // longer list are not adjusted.
  m_nodes.front().second = 1;
  m_nodes.back().second = 0;
}

// Links segments whose end and start share a node number into longer ones. Segments 5-6, 1-2 and
// 2-5 become the single run 1 2 5 6, because 1 is the only start at which no segment ends.
void CTagNodeList::JoinSegments() {
  struct Segment {
    std::size_t first, last;
    bool used = false;
  };
  std::vector<Segment> table;
  for (std::size_t i = 0; i < m_nodes.size(); ++i) {
    if (i == 0 || m_nodes[i].second != 0) table.push_back({i, i});
    table.back().last = i;
  }
  if (table.size() <= 1) return;
  const auto endsSomewhere = [&](std::int16_t number) {
    for (const Segment& t : table)
      if (m_nodes[t.last].nodeNumber == number) return true;
    return false;
  };
  std::vector<CTagData> joined;
  for (;;) {
    Segment* head = nullptr;
    for (Segment& t : table)
      if (!t.used && !endsSomewhere(m_nodes[t.first].nodeNumber)) {
        head = &t;
        break;
      }
    if (head == nullptr) break;
    head->used = true;
    // The head is copied whole, so its flagged first node opens a new segment in the result.
    joined.insert(joined.end(), m_nodes.begin() + static_cast<long>(head->first),
                  m_nodes.begin() + static_cast<long>(head->last) + 1);
    // Every step marks one more segment used, so a chain ends.
    for (const Segment* at = head;;) {
      Segment* next = nullptr;
      for (Segment& t : table)
        if (!t.used && m_nodes[t.first].nodeNumber == m_nodes[at->last].nodeNumber) {
          next = &t;
          break;
        }
      if (next == nullptr) break;
      next->used = true;
      // The first node of next is left out: it repeats the node already written, and its flag
      // would cut the chain again.
      joined.insert(joined.end(), m_nodes.begin() + static_cast<long>(next->first) + 1,
                    m_nodes.begin() + static_cast<long>(next->last) + 1);
      at = next;
    }
  }
  m_nodes = std::move(joined);
}

void CTagNodeList::AddSegment(int firstNode, int secondNode) {
  CTagData a, b;
  a.nodeNumber = static_cast<std::int16_t>(firstNode);
  a.second = 1;
  b.nodeNumber = static_cast<std::int16_t>(secondNode);
  b.second = 0;
  // The pair goes in front of the nodes already there. Only numbers and flags are set here;
  // UpdateNodeValues fetches positions and temperatures from the mesh.
  m_nodes.insert(m_nodes.begin(), {a, b});
}

int CTagNodeList::GetNodeArrays(float* x, float* y, float* temperature, int* nodeNumber, int* segmentStart,
                                std::string& name) const {
  name = m_name;
  // Each array must have room for GetNodeCount() entries; the method cannot check that.
  for (std::size_t i = 0; i < m_nodes.size(); ++i) {
    x[i] = m_nodes[i].x;
    y[i] = m_nodes[i].y;
    temperature[i] = m_nodes[i].temperature;
    nodeNumber[i] = m_nodes[i].nodeNumber;
    segmentStart[i] = m_nodes[i].second;
  }
  return GetNodeCount();
}

void CTagNodeList::UpdateNodeValues(const ResultsMesh& mesh) {
  for (CTagData& n : m_nodes) {
    const DPoint2D p = mesh.GetNodePosition(n.nodeNumber);
    n.x = static_cast<float>(p.x);
    n.y = static_cast<float>(p.y);
    n.temperature = static_cast<float>(mesh.GetNodeValue(n.nodeNumber, 0));
  }
}

void CTagList::UpdateNodeValues(const ResultsMesh& mesh) {
  for (CTagNodeList& t : m_tags) t.UpdateNodeValues(mesh);
}

void CTagList::AddSegment(const std::string& name, int firstNode, int secondNode) {
  for (CTagNodeList& t : m_tags)
    if (t.GetName() == name) {
      t.AddSegment(firstNode, secondNode);
      return;
    }
  m_tags.emplace_back(name, std::vector<CTagData>{});
  m_tags.back().AddSegment(firstNode, secondNode);
}

void CTagList::ArrangeAfterRead() {
  // Joining comes first because the tests below count segments and compare the ends of whole
  // chains.
  for (CTagNodeList& t : m_tags) t.JoinSegments();
  CTagNodeList* frame = nullptr;
  CTagNodeList* edge = nullptr;
  for (CTagNodeList& t : m_tags) {
    if (frame == nullptr && t.GetName() == "Frame") frame = &t;
    if (edge == nullptr && t.GetName() == "Edge") edge = &t;
  }
  if (edge == nullptr) return;
  if (frame != nullptr && edge->GetNodeCount() > 0 && edge->GetSegmentCount() == 1 && frame->GetNodeCount() > 0 &&
      edge->GetLastNodeNumber() == frame->GetFirstNodeNumber()) {
    // An edge 7 8 9 followed by a frame 9 10 11 becomes 9 8 7 and 11 10 9, so that the frame now
    // ends where the edge starts.
    edge->Reverse();
    frame->Reverse();
  }
  if (edge->GetSegmentCount() != 2) return;
  std::vector<CTagData>& n = edge->m_nodes;
  // The search starts at 1 because node 0 belongs to the first segment in any case. The count of 2
  // tested above guarantees that a start is found.
  std::size_t second = 1;
  while (second < n.size() && n[second].second == 0) ++second;
  const CTagData& a = n.front();
  const CTagData& b = n[second - 1];
  const CTagData& c = n.back();
  // A negative dot product means the second segment ends on the other side of a from b, and then
  // it is moved to the front. With a at 0 and b at 1 on the x axis, c at -1 swaps the segments and
  // c at 2 does not.
  if ((c.x - a.x) * (b.x - a.x) + (c.y - a.y) * (b.y - a.y) < 0)
    std::rotate(n.begin(), n.begin() + static_cast<long>(second), n.end());
}

// ---- The tag lists of a model file ----

namespace {

// Must stay even, so that no 16-bit unit is split between two chunks.
constexpr std::size_t kChunkBytes = 131072;
constexpr std::array<char16_t, 15> kMarker = {u'F', u'l', u'u', u'x', u'T', u'a', u'g', u'N',
                                              u'o', u'd', u'e', u'D', u'a', u't', u'a'};

// seen tells that the marker, or its head at a chunk end, turned up at this byte alignment; found
// tells that the occurrence asked for exists. With which 2 and a single marker, seen is true and
// found false.
struct ScanResult {
  bool seen = false;
  bool found = false;
  std::uint64_t position = 0;  // unit of the marker's 'F'
};

// One pass over the file's 16-bit units after skip bytes.
ScanResult Scan(std::ifstream& in, int skip, int which) {
  ScanResult result;
  // An earlier pass may have left the stream at its end with the fail bit set, and seekg would
  // then do nothing.
  in.clear();
  in.seekg(skip);
  std::vector<char> chunk(kChunkBytes);
  std::uint64_t unitBase = 0;
  std::size_t matched = 0;
  std::uint64_t start = 0;
  int occurrences = 0;
  std::uint64_t first = 0;
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::size_t units = static_cast<std::size_t>(in.gcount()) / 2;
    for (std::size_t i = 0; i < units; ++i) {
      const auto u = static_cast<char16_t>(static_cast<unsigned char>(chunk[2 * i]) |
                                           (static_cast<unsigned char>(chunk[2 * i + 1]) << 8));
      if (matched > 0) {
        if (u == kMarker[matched]) {
          if (++matched < kMarker.size()) continue;
          matched = 0;
          result.seen = true;
          ++occurrences;
          if (occurrences == 1) first = start;
          // which 1 takes the first marker and 2 only the second; other values take the second or,
          // after the loop, fall back to the first.
          const bool take = which == 1 || occurrences == 2;
          if (take) {
            result.found = true;
            result.position = start;
            return result;
          }
          continue;
        }
        // The unit that broke the match is tested again as a possible start. That suffices because
        // F occurs only at the head of the marker: in FluFluxTagNodeData the second F restarts the
        // match.
        matched = 0;
      }
      if (u == kMarker[0]) {
        matched = 1;
        start = unitBase + i;
      }
    }
    // A marker head at the end of a chunk counts as seen; its end is looked for in the next.
    if (matched > 0 && units > 0) result.seen = true;
    unitBase += units;
    if (static_cast<std::size_t>(in.gcount()) < chunk.size()) break;
  }
  if (occurrences >= 1 && which != 2) {
    result.found = true;
    result.position = first;
  }
  return result;
}

}  // namespace

bool CTagList::ReadModelFileTags(const std::filesystem::path& path, int which, std::vector<CTagNodeList>& tags) {
  tags.clear();
  if (!IsReadableLibraryFile(path.string())) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return false;
  int skip = 0;
  ScanResult scan = Scan(in, 0, which);
  // The text may begin at an odd byte, so a second pass shifted by one byte is made when the first
  // saw nothing.
  if (!scan.seen) {
    skip = 1;
    scan = Scan(in, 1, which);
  }
  if (!scan.found) return false;
  // The list record starts with the marker's 4-byte string prefix.
  const std::uint64_t offset = skip + 2 * scan.position;
  // position counts units after the skipped bytes: skip 1 and position 100 give byte 201, and the
  // record starts at 197. An offset below 4 leaves no room for the prefix.
  if (offset < 4) return false;
  const std::uint64_t from = offset - 4;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(static_cast<std::uint64_t>(size) - from));
  in.clear();
  in.seekg(static_cast<std::streamoff>(from));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  CArchive ar(std::move(bytes));
  CTagList list;
  // An exception from a damaged list passes to the caller, with tags still empty. Bytes after the
  // list are loaded but not read.
  list.Serialize(ar);
  if (list.GetCount() == 0) return false;
  list.ArrangeAfterRead();
  tags = std::move(list.m_tags);
  return true;
}
