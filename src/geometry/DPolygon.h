#pragma once
#include <atomic>
// The planar topology of the window face: points registered once in a point store, polygon
// corners as vertices on those registrations, polygon sides as chains of edges. Lists own
// with unique_ptr; every other link is a plain non-owning pointer.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/DPoint.h"
#include "geometry/FacePainter.h"
#include "geometry/TempBand3D.h"
#include "geometry/TempString.h"
#include "geometry/Transform2D.h"

class CDPolygon;
class CTransWorldToView;
class CDPolygonList;
class CDPointUseList;
class CDivisionZone;
class CEdge;
// A bound on the work of one window-face build: the vertices it may insert into the sides of
// its zones. A build sets it for its duration (Scope, on its own thread); a layout that would
// need more fails instead of running and allocating without end. Outside a build there is none.
class FaceBuildBudget {
 public:
  class Scope {
   public:
    explicit Scope(std::uint64_t vertices);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::uint64_t savedLeft_;
    bool savedActive_;
  };
  // Takes one vertex; false once the budget of the build is spent, or once the build's cancel
  // flag is set.
  static bool Take();
  // The flag another thread sets to cancel the build on this thread (null: none); whether it
  // has been set.
  static void SetCancelFlag(const std::atomic<bool>* flag);
  static bool Cancelled();
  static bool Spent();
  static std::uint64_t Used();
};

class CPolyEdge;
class CVertex;

// Tags come from a small set ("Vertex 0", "FrameSection", the class names), and a face holds
// hundreds of thousands of tagged objects: each keeps a pointer to one shared copy of its tag.
class CObjectTag {
 public:
  explicit CObjectTag(const std::string& tag = "") : tag_(&SharedTag(tag)) {}
  virtual ~CObjectTag() = default;
  const std::string& GetTag() const { return *tag_; }
  void SetTag(const std::string& tag) { tag_ = &SharedTag(tag); }
  // The one copy of a tag text; it lives as long as the program.
  static const std::string& SharedTag(const std::string& tag);
  // A tag SharedTag gave already, set without a look-up (the build makes many objects).
  void SetSharedTag(const std::string& shared) { tag_ = &shared; }

 protected:
  explicit CObjectTag(const std::string* shared) : tag_(shared) {}

 private:
  const std::string* tag_;
};

// The shared text of a fixed tag, looked up once.
#define FENRIK_FIXED_TAG(text)                                             \
  ([]() -> const std::string& {                                            \
    static const std::string& shared = CObjectTag::SharedTag(text);        \
    return shared;                                                         \
  }())


double PointDistance2D(const CDPoint& a, const CDPoint& b);
// The turn from one direction to another, atan2(to) - atan2(from), in (-2 pi, 2 pi), not
// wrapped.
double VectorAngleDifference(const CDPoint& from, const CDPoint& to);
// "(a,b)".
std::string FormatIntPair(int a, int b);
// The characters of a UTF-8 string as 16-bit code units into out (room for the string's byte
// length is always enough); their number. A malformed byte stands as U+FFFD.
int CopyStringChars(const std::string& s, std::uint16_t* out);

// Removes the first element equal to q; the ones behind it move up. Nothing without q.
template <typename T>
void RemovePointer(std::vector<T*>& a, const T* q) {
  for (auto it = a.begin(); it != a.end(); ++it)
    if (*it == q) {
      a.erase(it);
      return;
    }
}

// A direction: (0, 0), or (x, y) made a unit vector (a zero vector stays zero).
struct CVec : CDPoint {
  CVec() = default;
  CVec(double vx, double vy) {
    const double n = std::sqrt(vx * vx + vy * vy);
    x = n > 0 ? vx / n : 0, y = n > 0 ? vy / n : 0;
  }
};

// The line a*x + b*y = c.
class CStrLine {
 public:
  CStrLine() = default;
  CStrLine(double a, double b, double c) : a(a), b(b), c(c) {}
  CStrLine(const CDPoint& p1, const CDPoint& p2) { SetFromPoints(p1, p2); }
  virtual ~CStrLine() = default;
  void SetFromPoints(const CDPoint& p1, const CDPoint& p2);
  CStrLine CrossLineThrough(const CDPoint& q) const;
  // Cramer's rule; false for parallel lines.
  bool Intersect(const CStrLine& o, CDPoint& out) const;
  // With the segment p1-p2: 0 crossing outside it, 1 inside, 2 at p1, 3 at p2 (out written);
  // 4 parallel through p1, 5 parallel apart (out untouched).
  int IntersectSegment(const CDPoint& p1, const CDPoint& p2, CDPoint& out) const;
  double a = 0, b = 0, c = 0;
};

class CDPointUse : public CObjectTag {
 public:
  explicit CDPointUse(const CDPoint& p) : CObjectTag(&FENRIK_FIXED_TAG("CDPointUse")), point(p) {}
  CDPoint point;
  std::vector<CVertex*> vertices;  // not owned
  // Order of registration in its store; grows with every point added.
  std::uint64_t sequence = 0;
  // The store that registered the point; told when the last vertex leaves.
  CDPointUseList* store = nullptr;
  // The store's list of uses that may stand without vertices, threaded through the uses
  // themselves, so that noting one (also while a vertex is destroyed) allocates nothing.
  CDPointUse* nextMaybeUnused = nullptr;
  bool notedMaybeUnused = false;
  void LostVertex() noexcept;
  std::string Describe() const;
  void RemoveVertex(CVertex* v);
  void AddVertex(CVertex* v) { vertices.push_back(v); }
};

// A point store: equal points (within 1e-6 per coordinate) are registered once. Lookups go
// through a hash of square cells, so that a face of many zones is built in time close to
// linear in their number; every answer is still the first match in store order.
class CDPointUseList : public CObjectTag {
 public:
  CDPointUseList();
  CDPointUse* FindOrAdd(const CDPoint& p);
  CDPointUse* FindPointUse(const CDPoint& p) const;
  // Releases the point uses no vertex stands on any more; true when there was one.
  bool ReleaseUnused();
  bool PurgeUnused() { return ReleaseUnused(); }
  int GetSize() const { return static_cast<int>(uses_.size()); }
  CDPointUse* At(int i) const { return uses_.at(static_cast<size_t>(i)).get(); }

  // The uses whose points lie in the closed box, in store order.
  void CollectInBox(double x0, double y0, double x1, double y1, std::vector<CDPointUse*>& out) const;
  // The sequence the next registered point will get, and the store's index of the first use
  // registered at or after sequence s (GetSize() when there is none).
  std::uint64_t NextSequence() const { return nextSequence_; }
  int FirstIndexFrom(std::uint64_t s) const;
  // A number no other store of the run carries.
  std::uint64_t Identity() const { return identity_; }
  // A use that may stand without vertices now; ReleaseUnused looks at these only.
  // Allocates nothing: it is called from vertex destructors.
  void NoteMaybeUnused(CDPointUse* u) noexcept {
    if (u->notedMaybeUnused) return;
    u->notedMaybeUnused = true;
    u->nextMaybeUnused = maybeUnused_;
    maybeUnused_ = u;
  }

 private:
  struct Cell {
    long long x, y;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
  };
  struct CellHash {
    size_t operator()(const Cell& c) const {
      return std::hash<long long>()(c.x) ^ (std::hash<long long>()(c.y) * 0x9e3779b97f4a7c15ULL);
    }
  };
  static bool CellOf(const CDPoint& p, Cell& c);
  void Index(CDPointUse* u);
  void Unindex(CDPointUse* u);

  std::vector<std::unique_ptr<CDPointUse>> uses_;
  std::unordered_map<Cell, std::vector<CDPointUse*>, CellHash> cells_;
  // The same uses by column and by row of cells: a long thin box along a zone's side looks
  // at the one or two columns (rows) it lies in rather than at each of its many cells.
  std::unordered_map<long long, std::vector<CDPointUse*>> columns_, rows_;
  std::uint64_t nextSequence_ = 1;
  std::uint64_t identity_ = 0;
  CDPointUse* maybeUnused_ = nullptr;
};

// The three point stores of a window face: the corners of the zones of a list, the corners of
// the zones' rings and centres of glass, the corners of the U-value areas.
class CPointSet {
 public:
  CPointSet() {
    zonePoints.SetTag("DivisionZonePointUseList");
    tempZonePoints.SetTag("TempZonePointUseList");
    areaPoints.SetTag("UAreaPointUseList");
  }
  virtual ~CPointSet() = default;
  CDPointUseList zonePoints, tempZonePoints, areaPoints;
};

class CVertex : public CObjectTag {
 public:
  CVertex() : CObjectTag(&FENRIK_FIXED_TAG("CVertex")) {}
  ~CVertex() override;
  CDPoint GetPoint() const { return pointUse ? pointUse->point : CDPoint{}; }
  CDPointUse* pointUse = nullptr;
  CEdge* outEdge = nullptr;
  CEdge* inEdge = nullptr;
  CDPolygon* polygon = nullptr;
  std::string Describe() const;
  std::string DescribeTopology() const;
};

class CEdge : public CObjectTag {
 public:
  CEdge() : CObjectTag("CEdge") {}
  CEdge(CVertex* f, CVertex* t, const std::string& tag) : CObjectTag(tag), from(f), to(t) {}
  // With a tag SharedTag gave already.
  CEdge(CVertex* f, CVertex* t, const std::string* sharedTag) : CObjectTag(sharedTag), from(f), to(t) {}
  CDPoint GetStartPoint() const { return from->GetPoint(); }
  // The polygon of the edge's side (none without one).
  CDPolygon* GetPolygon() const;
  // Splits the edge at a new vertex v: this edge runs to v, the new edge f from v to the old
  // end, on the same side. v's point use and polygon, and f's place among the side's edges,
  // are the caller's. 1.
  int InsertVertex(std::unique_ptr<CVertex>& v, std::unique_ptr<CEdge>& f);
  CDPoint GetEndPoint() const { return to->GetPoint(); }
  double Length() const;
  // 1 before the start, 2 at the start, 3 strictly inside, 4 at the end, 5 beyond, 6 off the line.
  int ClassifyPoint(const CDPoint& p) const;
  bool IsLinked() const { return from && to && from->outEdge == this && to->inEdge == this; }
  // The neighbour's edge between the same two points in the opposite direction.
  CEdge* FindTwin() const;
  CVertex* from = nullptr;
  CVertex* to = nullptr;
  CPolyEdge* polyEdge = nullptr;
  std::string Describe() const;
  std::string DescribeVertices() const;
  // One line from the start to the end point through the transform.
  void Draw(FacePainter& painter, const ViewTransform& t, FaceColour pen = {0, 0, 0}) const;
};

// The kind of member a zone side lies on, held as the side's tag text: "FrameSection" for a
// frame member, "DividerSection" for a member a cut inserted; any other tag (an inner side's
// class tag) is neither.
enum class SectionType { None, Frame, Divider };
// "FrameSection", "DividerSection", and "" for None.
const char* SectionTypeName(SectionType type);
SectionType SectionTypeOfTag(const std::string& tag);

// The edges of a side in order. Nearly every side is one edge, which is held in place of a
// block of its own (a face holds many thousand sides); more edges move to one block.
class CEdgeChain {
 public:
  using value_type = std::unique_ptr<CEdge>;
  using iterator = value_type*;
  using const_iterator = const value_type*;
  CEdgeChain() = default;
  CEdgeChain(const CEdgeChain&) = delete;
  CEdgeChain& operator=(const CEdgeChain&) = delete;
  ~CEdgeChain() { clear(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  value_type* data() { return heap_ ? heap_ : &one_; }
  const value_type* data() const { return heap_ ? heap_ : &one_; }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  value_type& operator[](size_t i) { return data()[i]; }
  const value_type& operator[](size_t i) const { return data()[i]; }
  value_type& front() { return data()[0]; }
  const value_type& front() const { return data()[0]; }
  value_type& back() { return data()[size_ - 1]; }
  const value_type& back() const { return data()[size_ - 1]; }
  void push_back(value_type e) { insert(end(), std::move(e)); }
  iterator insert(const_iterator pos, value_type e) {
    const size_t at = static_cast<size_t>(pos - data());
    if (size_ == Capacity()) Grow();
    value_type* d = data();
    for (size_t k = size_; k > at; --k) d[k] = std::move(d[k - 1]);
    d[at] = std::move(e);
    ++size_;
    return d + at;
  }
  void clear() {
    // Front to back, as a vector destroys its elements.
    for (size_t k = 0; k < size_; ++k) data()[k].reset();
    delete[] heap_;
    heap_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  size_t Capacity() const { return heap_ ? capacity_ : 1; }
  void Grow() {
    const size_t capacity = Capacity() * 2;
    auto* bigger = new value_type[capacity];
    value_type* d = data();
    for (size_t k = 0; k < size_; ++k) bigger[k] = std::move(d[k]);
    delete[] heap_;
    heap_ = bigger;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  value_type* heap_ = nullptr;
  std::uint32_t size_ = 0, capacity_ = 0;
  value_type one_;
};

class CPolyEdge : public CObjectTag {
 public:
  CPolyEdge() : CObjectTag(&FENRIK_FIXED_TAG("CPolyEdge")) {}
  explicit CPolyEdge(std::string tag) : CObjectTag(std::move(tag)) {}

 protected:
  explicit CPolyEdge(const std::string* sharedTag) : CObjectTag(sharedTag) {}

 public:
  SectionType GetSectionType() const { return SectionTypeOfTag(GetTag()); }
  // Writes the type's tag text; None gives the side back its class tag.
  void SetSectionType(SectionType type);
  // std::invalid_argument on a side without edges.
  CDPoint GetStartPoint() const {
    if (edges.empty()) throw std::invalid_argument("start point of a side without edges");
    return edges.front()->GetStartPoint();
  }
  CDPoint GetEndPoint() const {
    if (edges.empty()) throw std::invalid_argument("end point of a side without edges");
    return edges.back()->GetEndPoint();
  }
  double Length() const;
  // The straight distance from the start to the end point.
  double ChordLength() const;
  // The point store of the owning polygon (none without one).
  CDPointUseList* GetPointUseList() const;
  CDPolygon* GetPolygon() const { return polygon; }

  // Section and edge-of-glass geometry and the side's strings; a plain side ignores every
  // setter, answers 0 to every getter and 0 from the four string and profile operations.
  virtual void SetSectionWidth(double) {}
  virtual void SetSectionFraction1(double) {}
  virtual void SetSectionFraction2(double) {}
  virtual double GetSectionWidth() const { return 0; }
  virtual double GetSectionFraction1() const { return 0; }
  virtual double GetSectionFraction2() const { return 0; }
  virtual double GetWidthShare() const { return 0; }
  virtual void SetEdgeOfGlassWidth(double) {}
  virtual void SetEdgeOfGlassFraction1(double) {}
  virtual void SetEdgeOfGlassFraction2(double) {}
  virtual double GetEdgeOfGlassWidth() const { return 0; }
  virtual double GetEdgeOfGlassFraction1() const { return 0; }
  virtual double GetEdgeOfGlassFraction2() const { return 0; }
  virtual int SetTempString(const CTempString&) { return 0; }
  virtual int GetTempString(CTempString&) const { return 0; }
  virtual int GetPolyLine(CDPolyLine3DWithTemp&) const { return 0; }
  virtual int SetPolyLine(const CDPolyLine3DWithTemp&) { return 0; }
  // Divides the side wherever a point of store lies strictly inside one of its edges. With
  // since > 0 the side was divided at every point registered before that sequence already:
  // an edge with no later point near it is left as it is.
  int InsertInnerVertices(CDPointUseList& store, std::uint64_t since = 0);
  std::vector<CPolyEdge*> GetAdjacentPolyEdges() const;
  // Every edge of the side, as CEdge::Draw.
  void Draw(FacePainter& painter, const ViewTransform& t, FaceColour pen = {0, 0, 0}) const;
  CEdgeChain edges;
  CDPolygon* polygon = nullptr;
  std::string DescribeOwner() const;
  virtual std::string Describe() const;
};

class CWidthPolyEdge : public CPolyEdge {
 public:
  CWidthPolyEdge() : CPolyEdge(&FENRIK_FIXED_TAG("CWidthPolyEdge")) {}
  double sectionWidth = 0;
  double sectionFraction1 = 0.2, sectionFraction2 = 0.8;
  double edgeOfGlassWidth = 0;
  double edgeOfGlassFraction1 = 0.2, edgeOfGlassFraction2 = 0.8;
  // The share of the section width that lies with the neighbouring zone; no operation changes it.
  const double SplitFraction = 0.5;
  CTempString tempString{"TempString"};
  CDPolyLine3DWithTemp polyLine;
  std::string Describe() const override;

  void SetSectionWidth(double w) override { sectionWidth = w; }
  void SetSectionFraction1(double f) override { sectionFraction1 = f; }
  void SetSectionFraction2(double f) override { sectionFraction2 = f; }
  double GetSectionWidth() const override { return sectionWidth; }
  double GetSectionFraction1() const override { return sectionFraction1; }
  double GetSectionFraction2() const override { return sectionFraction2; }
  double GetWidthShare() const override { return SplitFraction; }
  void SetEdgeOfGlassWidth(double w) override { edgeOfGlassWidth = w; }
  void SetEdgeOfGlassFraction1(double f) override { edgeOfGlassFraction1 = f; }
  void SetEdgeOfGlassFraction2(double f) override { edgeOfGlassFraction2 = f; }
  double GetEdgeOfGlassWidth() const override { return edgeOfGlassWidth; }
  double GetEdgeOfGlassFraction1() const override { return edgeOfGlassFraction1; }
  double GetEdgeOfGlassFraction2() const override { return edgeOfGlassFraction2; }
  int SetTempString(const CTempString& s) override { return tempString.Copy(s) ? 1 : 0; }
  int GetTempString(CTempString& out) const override { return out.Copy(tempString) ? 1 : 0; }
  int GetPolyLine(CDPolyLine3DWithTemp& out) const override { return out.CopyFrom(polyLine); }
  int SetPolyLine(const CDPolyLine3DWithTemp& p) override { return polyLine.CopyFrom(p); }
};

// Four values in the order left, right, bottom, top.
struct SideValues {
  double left = 0, right = 0, bottom = 0, top = 0;
};

struct ZoneRecord {
  std::string name;
  CDPoint origin;
  double width = 0, height = 0;
  double left = 0, right = 0, bottom = 0, top = 0;
};

// Polygon side indices: 0 bottom, 1 right, 2 top, 3 left.
class CDPolygon : public CObjectTag {
 public:
  explicit CDPolygon(std::string tag = "CDPolygon") : CObjectTag(std::move(tag)) {}
  ~CDPolygon() override;

  void SetOwners(CDPolygonList* list, CDPointUseList* store, CDivisionZone* zone) {
    ownerList = list;
    pointStore = store;
    divisionZone = zone;
  }
  CDPointUseList* GetOwnPointStore() const { return pointStore; }
  CDivisionZone* GetOwnerZone() const { return divisionZone; }

  // Topology of a quadrilateral; flags bit 2 makes the sides width poly edges.
  bool BuildTopology(const CDPoint (&p)[4], int flags);
  bool BuildRectangle(const ZoneRecord& r);
  bool BuildFromSectionRecord(const ZoneRecord& r);
  bool BuildFromSectionRecordOnly(const ZoneRecord& r) { return BuildFromSectionRecord(r); }
  // The same, and the four edge-of-glass widths (left, right, bottom, top).
  bool BuildFromSectionRecordWithEdgeOfGlass(const ZoneRecord& r, const SideValues& edgeOfGlass);

  int GetSideCount() const { return static_cast<int>(sides.size()); }
  CPolyEdge* Side(int i) const;
  CWidthPolyEdge* WidthSide(int i) const;
  CDPoint Corner(int i) const { return Side(i)->GetStartPoint(); }
  void GetCorners(CDPoint (&out)[4]) const;
  // The profile of one side; 0 for a side without one (std::invalid_argument past the sides).
  int GetSideProfile(int side, CDPolyLine3DWithTemp& out) const;
  // Tags of the sides in the order left, right, bottom, top.
  void GetSideTags(std::string (&out)[4]) const;
  void SetSideTags(const std::string (&tags)[4]);
  // The temperature strings of the width sides: set in the order left, right, bottom, top,
  // read in side order 0 to 3; false for a polygon whose sides carry no strings.
  bool SetSideTempStrings(const CTempString& left, const CTempString& right, const CTempString& bottom,
                          const CTempString& top);
  bool GetTempStringsBySide(CTempString& s0, CTempString& s1, CTempString& s2, CTempString& s3) const;
  // The section width of the side (halved on a divider side) and its edge-of-glass width.
  void GetSectionAndEdgeOfGlassWidth(int side, double& width, double& edgeOfGlass) const;
  // The part of the side's section width that stays with the frame ring: width * (1 - split).
  double GetCountedSectionWidth(int side) const;
  // The distance from the side's start to its end, and the area of a quadrilateral from its
  // four chord lengths (exact for rectangles and every quadrilateral on a circle).
  double SideChordLength(int side) const;
  double QuadArea() const;
  bool IsFrameSection(int side) const { return Side(side)->GetSectionType() == SectionType::Frame; }
  // The sides divided at the points of the polygon's store; a repeated pass only looks at the
  // points registered since the last one.
  bool InsertInnerVertices();
  // Marks the sides divided up to sequence upTo of store without looking at them when they
  // were divided up to since and every point registered from then on lies outside the box
  // (x0, y0)-(x1, y1), which no side comes within 1e-3 of; false when that cannot be told so.
  bool SkipDivisionApartFrom(const CDPointUseList& store, std::uint64_t since, std::uint64_t upTo, double x0,
                             double y0, double x1, double y1);
  double Area() const;  // signed, counter-clockwise positive
  bool ContainsPoint(const CDPoint& p) const;  // strictly inside
  const std::vector<std::unique_ptr<CVertex>>& Vertices() const { return vertices; }
  void AddVertex(std::unique_ptr<CVertex> v) { vertices.push_back(std::move(v)); }

  // The virtual slots the builder, the views and the tests use; others keep their defaults.
  virtual void SetPointStore(CDPointUseList* store) { pointStore = store; }
  virtual void SetAreaPointStore(CDPointUseList*) {}
  virtual void SetZoneName(const std::string&) {}
  virtual std::string GetZoneName() const { return {}; }
  virtual bool HasZoneName(const std::string& name) const { return GetZoneName() == name; }
  // Whether the polygon tells the list that holds it of every change of its zone name (so
  // that the list can find it by name without a search).
  virtual bool TellsZoneRenames() const { return false; }
  virtual void SetZoneIndex(int) {}
  virtual int GetZoneIndex() const { return -1; }
  virtual int SetEndTempStrings(const CTempString&, const CTempString&) { return 0; }
  virtual void SetSideWidths(double, double, double, double) {}
  virtual SideValues GetSideWidthsRecord() const { return {}; }
  virtual double GetSideWidth(int) const { return 0; }
  virtual void SetEdgeOfGlassWidths(double, double, double, double) {}
  virtual SideValues GetEdgeOfGlassWidthsRecord() const { return {}; }
  virtual double GetEdgeOfGlassWidth(int) const { return 0; }
  virtual void GetEdgeOfGlassFractions(int, double& f1, double& f2) const { f1 = 0.2, f2 = 0.8; }
  virtual void SetEdgeOfGlassFractions(int, double, double) {}
  virtual void SetEdgeOfGlassWidthsRecord(const SideValues& v) { SetEdgeOfGlassWidths(v.left, v.right, v.bottom, v.top); }
  virtual void GetEdgeOfGlassWidths(double& l, double& r, double& b, double& t) const {
    const SideValues v = GetEdgeOfGlassWidthsRecord();
    l = v.left, r = v.right, b = v.bottom, t = v.top;
  }
  virtual void SetSideWidthFractions(int, double, double) {}
  virtual void GetSideWidthFractions(int, double& f1, double& f2) const { f1 = f2 = 0; }
  virtual void GetSideWidths(double& l, double& r, double& b, double& t) const {
    const SideValues v = GetSideWidthsRecord();
    l = v.left, r = v.right, b = v.bottom, t = v.top;
  }
  // The strings of the four sides, left, right, bottom, top; 0 for a polygon without them.
  virtual int GetSideTempStrings(CTempString (&out)[4]) const { (void)out; return 0; }
  // A temperature zone keeps a and b and prepares its render polygon; 0 elsewhere.
  virtual bool PrepareTempRendering(int a, int b) { (void)a, (void)b; return false; }
  // Slots no zone class gives an effect: they do nothing and answer 0.
  virtual int UnusedSlotOneArgument(int) { return 0; }
  virtual int UnusedSlotTwoArguments(int, int) { return 0; }
  virtual void UnusedSlotOneArgumentNoResult(int) {}
  virtual int UnusedSlotNoArguments() { return 0; }
  // The polygon's own frame: the identity (no class turns or moves it).
  virtual CLocalCoorSys GetLocalCoordinateSystem() const { return CLocalCoorSys{}; }
  // The zone's face in black (division and frame zones; nothing here), and its mask: the four
  // corners as one white polygon at z = 0.
  virtual void DrawFaceGL(GLSink&) const {}
  virtual void DrawMaskGL(GLSink& sink) const;
  virtual bool BuildZoneRings() { return false; }
  virtual bool SplitRingTrapezoids() { return false; }
  virtual bool BuildUValueAreas() { return false; }
  virtual bool SetSideProfiles(const SideProfileSet&) { return false; }
  virtual bool GetSideProfiles(SideProfileSet&) const { return false; }
  virtual void GetOuterCorners3D(CDPoint3D (&)[4]) const {}
  virtual bool BuildTempBands3D() { return false; }
  virtual void BuildSideFaces3D() {}
  virtual void DrawTempBands3D(GLSink&, const TemperatureLegend&) const {}
  virtual void DrawSideFaces(GLSink&, const ColourF&, const ColourF&) const {}
  virtual void DrawOutline(FacePainter& painter, const ViewTransform& t) const;
  // Every edge of every side as one line in the pen's colour.
  void DrawEdges(FacePainter& painter, const ViewTransform& t, FaceColour pen) const;
  virtual void DrawBoundary(FacePainter&, const ViewTransform&) const {}
  virtual void DrawUValueAreas(FacePainter&, const ViewTransform&) const {}
  // The two-dimensional temperature picture: the temperature zones' render polygons prepared
  // from their corners and end strings, then drawn through the view in the scale's colours.
  virtual bool PrepareZoneRendering(int, int) { return false; }
  virtual void DrawTemperatures(FacePainter&, const CTransWorldToView&, const TemperatureLegend&) const {}
  virtual std::string Describe() const;
  // The text of the polygon's vertices and sides; DumpToFile writes it to a new file.
  std::string BuildDumpText() const;
  void DumpToFile(const std::string& path) const;
  void WriteDump(std::ostream& out) const { out << BuildDumpText(); }

 protected:
  std::vector<std::unique_ptr<CPolyEdge>> sides;
  std::vector<std::unique_ptr<CVertex>> vertices;
  CDPolygonList* ownerList = nullptr;
  CDPointUseList* pointStore = nullptr;
  CDivisionZone* divisionZone = nullptr;
  // The store and the sequence up to which the sides have been divided, and the box of the
  // sides then (empty when a side has an edge shorter than 1e-3).
  std::uint64_t dividedStore_ = 0, dividedUpTo_ = 0;
  double dividedBox_[4] = {0, 0, -1, -1};
  // The list whose name index holds this polygon (none when it is not indexed).
  friend class CDPolygonList;
  CDPolygonList* nameIndex_ = nullptr;
  // Set while this polygon's division follows the list's own: its sides are divided up to the
  // list's sequence, and the list finds it by its box when points are registered near it.
  CDPolygonList* settledIn_ = nullptr;
  // The sides divided at the points from sequence since on; box gets the sides' box then.
  bool DivideSidesSince(std::uint64_t since, double (&box)[4]);
  // The member's place in its list's order, and the last division pass that looked at it.
  std::uint32_t listOrder_ = 0, lookedAt_ = 0;
};

// The polygon's four corners as one black polygon at z = 0 (nothing for fewer sides).
void DrawFaceCornersGL(GLSink& sink, const CDPolygon& p);

class CDPolygonList : public CObjectTag {
 public:
  explicit CDPolygonList(std::string kind = "", std::string tag = "CDPolygonList")
      : CObjectTag(std::move(tag)), kind(std::move(kind)) {}
  const std::string& Kind() const { return kind; }
  void SetPointStore(CDPointUseList* store) { pointStore = store; }
  CDPointUseList* GetPointStore() const { return pointStore; }
  void SetAreaPointStore(CDPointUseList* store) { areaPointStore_ = store; }
  CDPointUseList* GetAreaPointStore() const { return areaPointStore_; }
  // Where the members' rings and centre polygons register their points.
  void SetOwnerPointStore(CDPointUseList* store) { ownerPointStore = store; }
  void SetPointStores(CDPointUseList* owner, CDPointUseList* store) {
    ownerPointStore = owner;
    pointStore = store;
  }
  CDPointUseList* GetOwnerPointStore() const { return ownerPointStore; }

  int GetSize() const { return static_cast<int>(members_.size()); }
  CDPolygon* At(int i) const { return members_.at(static_cast<size_t>(i)).get(); }
  void Append(std::unique_ptr<CDPolygon> p);
  // Called by an indexed member after its zone name changed from old.
  void ZoneRenamed(CDPolygon* p, const std::string& old);
  // Deletes p and the point uses nobody needs any more; false when p is not in the list.
  bool RemovePolygon(CDPolygon* p);
  bool PurgeUnusedPointUses() { return pointStore && pointStore->PurgeUnused(); }
  // Of the first member whose side is a frame section: section width * (1 - split); -1 when
  // none is.
  double CountedFrameSideWidth(int side) const;
  // The list dump: its point store with the vertices on each point, its members, then the
  // text of every member. Throws std::runtime_error when the file cannot be written.
  std::string BuildDumpText() const;
  void DumpToFile(const std::string& path) const;
  CDPolygon* FindZoneByName(const std::string& name) const;
  // A frame zone for a list of kind "FrameZone", else a division zone, owned by this list.
  std::unique_ptr<CDivisionZone> CreateZone();
  bool AddZone(const ZoneRecord& r, const SideValues& edgeOfGlass);
  bool AddZone(const ZoneRecord& r) { return AddZone(r, SideValues{}); }
  bool AddZoneWithEdgeOfGlass(const ZoneRecord& r, const SideValues& edgeOfGlass) { return AddZone(r, edgeOfGlass); }
  bool InsertInnerVertices();

  // Cuts of a zone along a member's centre line at offset from its left (bottom) side; the
  // member is w wide, a and b the edge-of-glass widths of the first and second piece.
  bool SplitZoneAcrossWidth(const std::string& zone, const std::string& first, const std::string& second,
                            double offset, double w, double a, double b);
  bool SplitZoneAcrossHeight(const std::string& zone, const std::string& first, const std::string& second,
                             double offset, double w, double a, double b);
  bool DivideZoneAcrossWidthByValues(const std::string& zone, const std::string& base, int n, double w, double a,
                                     double b);
  bool DivideZoneAcrossHeightByValues(const std::string& zone, const std::string& base, int n, double w, double a,
                                      double b);
  bool DivideZoneIntoGridByValues(const std::string& zone, const std::string& base, int columns, int rows, double w,
                                  double a, double b);
  // The cut whose second piece is a lite of its own with new members by value: across the
  // width a bottom (w2, e2) and a top (w3, e3), across the height a left and a right.
  bool SplitZoneAcrossWidthWithMembers(const std::string& zone, const std::string& first, const std::string& second,
                                       double offset, double w, double a, double b, double w2, double e2, double w3,
                                       double e3);
  bool SplitZoneAcrossHeightWithMembers(const std::string& zone, const std::string& first,
                                        const std::string& second, double offset, double w, double a, double b,
                                        double w2, double e2, double w3, double e3);
  // n - 1 cuts at given offsets, each measured from the piece's own origin side (the previous
  // member's middle after the first); each array needs n - 1 entries, else nothing is cut.
  bool DivideZoneAcrossWidthAt(const std::string& zone, const std::string& base, int n,
                               const std::vector<double>& offsets, const std::vector<double>& widths,
                               const std::vector<double>& a, const std::vector<double>& b);
  bool DivideZoneAcrossHeightAt(const std::string& zone, const std::string& base, int n,
                                const std::vector<double>& offsets, const std::vector<double>& widths,
                                const std::vector<double>& a, const std::vector<double>& b);
  bool DivideZoneAcrossWidthAtWithProfiles(const std::string& zone, const std::string& base, int n,
                                           const std::vector<double>& offsets,
                                           const std::vector<CDPolyLine3DWithTemp>& dividers);
  bool DivideZoneAcrossHeightAtWithProfiles(const std::string& zone, const std::string& base, int n,
                                            const std::vector<double>& offsets,
                                            const std::vector<CDPolyLine3DWithTemp>& dividers);
  // Columns, then the rows of each column, at given offsets (columns - 1 and rows - 1 entries).
  bool DivideZoneIntoGridAt(const std::string& zone, const std::string& base, int columns, int rows,
                            const std::vector<double>& columnOffsets, const std::vector<double>& rowOffsets,
                            const std::vector<double>& columnWidths, const std::vector<double>& rowWidths,
                            const std::vector<double>& columnA, const std::vector<double>& columnB,
                            const std::vector<double>& rowA, const std::vector<double>& rowB);
  bool DivideZoneIntoGridAtWithProfiles(const std::string& zone, const std::string& base, int columns, int rows,
                                        const std::vector<double>& columnOffsets,
                                        const std::vector<double>& rowOffsets,
                                        const std::vector<CDPolyLine3DWithTemp>& columnDividers,
                                        const std::vector<CDPolyLine3DWithTemp>& rowDividers);

  // Cuts whose pieces carry the side profiles: the divider profile D gives the member width
  // and the edge-of-glass widths, its halves go to the new sides.
  bool SplitZoneAcrossWidthWithProfiles(const std::string& zone, const std::string& first, const std::string& second,
                                        double offset, const CDPolyLine3DWithTemp& D);
  bool SplitZoneAcrossHeightWithProfiles(const std::string& zone, const std::string& first,
                                         const std::string& second, double offset, const CDPolyLine3DWithTemp& D);
  // The second piece is a lite of its own: across the width it gets the members m1 (bottom)
  // and m2 (top), across the height m1 (left) and m2 (right). Both pieces are frame zones.
  bool SplitZoneAcrossWidthWithMemberProfiles(const std::string& zone, const std::string& first,
                                              const std::string& second, double offset, const CDPolyLine3DWithTemp& D,
                                              const CDPolyLine3DWithTemp& m1, const CDPolyLine3DWithTemp& m2);
  bool SplitZoneAcrossHeightWithMemberProfiles(const std::string& zone, const std::string& first,
                                               const std::string& second, double offset,
                                               const CDPolyLine3DWithTemp& D, const CDPolyLine3DWithTemp& m1,
                                               const CDPolyLine3DWithTemp& m2);
  bool DivideZoneAcrossWidth(const std::string& zone, const std::string& base, int n, const CDPolyLine3DWithTemp& D);
  bool DivideZoneAcrossHeight(const std::string& zone, const std::string& base, int n, const CDPolyLine3DWithTemp& D);
  bool DivideZoneAcrossWidthWithMembers(const std::string& zone, const std::string& base, int n,
                                        const CDPolyLine3DWithTemp& D, const CDPolyLine3DWithTemp& m1,
                                        const CDPolyLine3DWithTemp& m2);
  bool DivideZoneAcrossHeightWithMembers(const std::string& zone, const std::string& base, int n,
                                         const CDPolyLine3DWithTemp& D, const CDPolyLine3DWithTemp& m1,
                                         const CDPolyLine3DWithTemp& m2);
  bool DivideZoneIntoGrid(const std::string& zone, const std::string& base, int columns, int rows,
                          const CDPolyLine3DWithTemp& D);
  // The same inside the glass zone of the frame zone named frameZone.
  bool DivideZoneAcrossWidthInZone(const std::string& frameZone, const std::string& zone, const std::string& base,
                                   int n, const CDPolyLine3DWithTemp& D);
  bool DivideZoneAcrossHeightInZone(const std::string& frameZone, const std::string& zone, const std::string& base,
                                    int n, const CDPolyLine3DWithTemp& D);
  bool DivideZoneIntoGridInZone(const std::string& frameZone, const std::string& zone, const std::string& base,
                                int columns, int rows, const CDPolyLine3DWithTemp& D);
  // Any cut of this list inside the glass zone of the frame zone named frameZone; false when
  // there is no such frame zone.
  template <typename Cut>
  bool InZone(const std::string& frameZone, Cut&& cut) {
    CDPolygonList* g = GlassZoneOf(frameZone);
    return g && cut(*g);
  }
  bool SplitZoneAcrossWidthInZone(const std::string& frameZone, const std::string& zone, const std::string& first,
                                  const std::string& second, double offset, double w, double a, double b) {
    return InZone(frameZone, [&](CDPolygonList& g) { return g.SplitZoneAcrossWidth(zone, first, second, offset, w, a, b); });
  }
  bool SplitZoneAcrossHeightInZone(const std::string& frameZone, const std::string& zone, const std::string& first,
                                   const std::string& second, double offset, double w, double a, double b) {
    return InZone(frameZone, [&](CDPolygonList& g) { return g.SplitZoneAcrossHeight(zone, first, second, offset, w, a, b); });
  }
  bool SplitZoneAcrossWidthWithProfilesInZone(const std::string& frameZone, const std::string& zone,
                                              const std::string& first, const std::string& second, double offset,
                                              const CDPolyLine3DWithTemp& D) {
    return InZone(frameZone,
                  [&](CDPolygonList& g) { return g.SplitZoneAcrossWidthWithProfiles(zone, first, second, offset, D); });
  }
  bool SplitZoneAcrossHeightWithProfilesInZone(const std::string& frameZone, const std::string& zone,
                                               const std::string& first, const std::string& second, double offset,
                                               const CDPolyLine3DWithTemp& D) {
    return InZone(frameZone,
                  [&](CDPolygonList& g) { return g.SplitZoneAcrossHeightWithProfiles(zone, first, second, offset, D); });
  }
  bool DivideZoneAcrossWidthByValuesInZone(const std::string& frameZone, const std::string& zone,
                                           const std::string& base, int n, double w, double a, double b) {
    return InZone(frameZone, [&](CDPolygonList& g) { return g.DivideZoneAcrossWidthByValues(zone, base, n, w, a, b); });
  }
  bool DivideZoneAcrossHeightByValuesInZone(const std::string& frameZone, const std::string& zone,
                                            const std::string& base, int n, double w, double a, double b) {
    return InZone(frameZone, [&](CDPolygonList& g) { return g.DivideZoneAcrossHeightByValues(zone, base, n, w, a, b); });
  }
  bool DivideZoneIntoGridByValuesInZone(const std::string& frameZone, const std::string& zone,
                                        const std::string& base, int columns, int rows, double w, double a, double b) {
    return InZone(frameZone,
                  [&](CDPolygonList& g) { return g.DivideZoneIntoGridByValues(zone, base, columns, rows, w, a, b); });
  }
  bool DivideZoneAcrossWidthAtInZone(const std::string& frameZone, const std::string& zone, const std::string& base,
                                     int n, const std::vector<double>& offsets, const std::vector<double>& widths,
                                     const std::vector<double>& a, const std::vector<double>& b) {
    return InZone(frameZone,
                  [&](CDPolygonList& g) { return g.DivideZoneAcrossWidthAt(zone, base, n, offsets, widths, a, b); });
  }
  bool DivideZoneAcrossHeightAtInZone(const std::string& frameZone, const std::string& zone, const std::string& base,
                                      int n, const std::vector<double>& offsets, const std::vector<double>& widths,
                                      const std::vector<double>& a, const std::vector<double>& b) {
    return InZone(frameZone,
                  [&](CDPolygonList& g) { return g.DivideZoneAcrossHeightAt(zone, base, n, offsets, widths, a, b); });
  }
  bool DivideZoneAcrossWidthAtWithProfilesInZone(const std::string& frameZone, const std::string& zone,
                                                 const std::string& base, int n, const std::vector<double>& offsets,
                                                 const std::vector<CDPolyLine3DWithTemp>& dividers) {
    return InZone(frameZone,
                  [&](CDPolygonList& g) { return g.DivideZoneAcrossWidthAtWithProfiles(zone, base, n, offsets, dividers); });
  }
  bool DivideZoneAcrossHeightAtWithProfilesInZone(const std::string& frameZone, const std::string& zone,
                                                  const std::string& base, int n, const std::vector<double>& offsets,
                                                  const std::vector<CDPolyLine3DWithTemp>& dividers) {
    return InZone(frameZone, [&](CDPolygonList& g) {
      return g.DivideZoneAcrossHeightAtWithProfiles(zone, base, n, offsets, dividers);
    });
  }
  bool DivideZoneIntoGridAtInZone(const std::string& frameZone, const std::string& zone, const std::string& base,
                                  int columns, int rows, const std::vector<double>& columnOffsets,
                                  const std::vector<double>& rowOffsets, const std::vector<double>& columnWidths,
                                  const std::vector<double>& rowWidths, const std::vector<double>& columnA,
                                  const std::vector<double>& columnB, const std::vector<double>& rowA,
                                  const std::vector<double>& rowB) {
    return InZone(frameZone, [&](CDPolygonList& g) {
      return g.DivideZoneIntoGridAt(zone, base, columns, rows, columnOffsets, rowOffsets, columnWidths, rowWidths,
                                    columnA, columnB, rowA, rowB);
    });
  }
  bool DivideZoneIntoGridAtWithProfilesInZone(const std::string& frameZone, const std::string& zone,
                                              const std::string& base, int columns, int rows,
                                              const std::vector<double>& columnOffsets,
                                              const std::vector<double>& rowOffsets,
                                              const std::vector<CDPolyLine3DWithTemp>& columnDividers,
                                              const std::vector<CDPolyLine3DWithTemp>& rowDividers) {
    return InZone(frameZone, [&](CDPolygonList& g) {
      return g.DivideZoneIntoGridAtWithProfiles(zone, base, columns, rows, columnOffsets, rowOffsets, columnDividers,
                                                rowDividers);
    });
  }

  // A zone on the outline (origin, width, height) with the section and edge-of-glass widths
  // of the profiles, which are placed on its corners.
  bool AddZoneWithProfiles(const std::string& name, const CDPoint& origin, double width, double height,
                           const SideProfileSet& profiles);
  // The glass zone of the frame zone named frameZone, cut from its profiles.
  bool CarveGlassZone(const std::string& frameZone, const std::string& glass);
  // Rings and their split for every frame zone, then the side strings into the frame rings and
  // the temperatures of every division zone.
  bool AssignTemperatures();
  bool BuildTempBands3D();
  int BuildSideFaces3D();
  void DrawTempBands3D(GLSink& sink, const TemperatureLegend& scale) const;
  // Side faces in (1, 139/255, 83/255), cap faces lighter by 10/255 for each member.
  int DrawSideFacesGraded(GLSink& sink) const;
  void DrawBoundaries(FacePainter& painter, const ViewTransform& t) const;

  bool SetPointStoreAndBuildRings();
  // The same: every member takes the list's owner point store and builds its rings.
  bool BuildZoneRings() { return SetPointStoreAndBuildRings(); }
  bool SplitRingTrapezoids();
  bool BuildUValueAreas();
  void DrawUValueAreas(FacePainter& painter, const ViewTransform& t) const;
  void DrawOutline(FacePainter& painter, const ViewTransform& t) const;
  void DrawOutlines(FacePainter& painter, const ViewTransform& t) const { DrawOutline(painter, t); }
  // Every member's face and mask; the number of members.
  int DrawFacesGL(GLSink& sink) const;
  int DrawMasksGL(GLSink& sink) const;
  // Every member in order; true when all were prepared.
  bool PrepareZoneRendering(int a, int b);
  void DrawTemperatures(FacePainter& painter, const CTransWorldToView& view, const TemperatureLegend& scale) const;

 private:
  struct Members {
    double w2, e2, w3, e3;
  };
  bool SplitZone(bool acrossWidth, const std::string& zone, const std::string& first, const std::string& second,
                 double offset, double w, double a, double b, const Members* members = nullptr);
  bool SplitWithProfiles(bool acrossWidth, const std::string& zone, const std::string& first,
                         const std::string& second, double offset, const CDPolyLine3DWithTemp& D,
                         const CDPolyLine3DWithTemp* m1, const CDPolyLine3DWithTemp* m2);
  bool DivideZone(bool acrossWidth, const std::string& zone, const std::string& base, int n, double w, double a,
                  double b);
  bool DivideZoneWithProfiles(bool acrossWidth, const std::string& zone, const std::string& base, int n,
                              const CDPolyLine3DWithTemp& D, const CDPolyLine3DWithTemp* m1,
                              const CDPolyLine3DWithTemp* m2);
  CDPolygonList* GlassZoneOf(const std::string& frameZone);
  // One cut of a grid: from the zone named first, the pieces named second and third, at cut i.
  using GridCut = std::function<bool(const std::string&, const std::string&, const std::string&, int)>;
  // Columns first (through temporary names), then the rows of each column; the pieces are
  // named base[row][column].
  bool CutZoneIntoGrid(const std::string& zone, const std::string& base, int columns, int rows,
                       const GridCut& cutColumn, const GridCut& cutRow);
  std::string kind;
  std::vector<std::unique_ptr<CDPolygon>> members_;
  // The members by zone name, each name's in list order: a grid of n zones looks up every
  // piece by name, which a search through the list would make quadratic. Used while every
  // member tells its renames; otherwise the list is searched.
  std::unordered_map<std::string, std::vector<CDPolygon*>> byName_;
  int unindexed_ = 0;
  void IndexName(CDPolygon* p, const std::string& name);
  void UnindexName(CDPolygon* p, const std::string& name);
  CDPointUseList* pointStore = nullptr;
  CDPointUseList* areaPointStore_ = nullptr;
  CDPointUseList* ownerPointStore = nullptr;
  // The store and sequence of the last division pass over the members.
  std::uint64_t dividedStore_ = 0, dividedUpTo_ = 0;
  // One watermark for the whole list: a member divided up to the list's sequence is settled,
  // kept in a grid of cells by its box (or among the wide or unboxed ones), and a pass looks
  // only at the members near the points registered since, plus the unsettled ones. Without
  // this each cut would look at every member, which makes a grid of n zones quadratic.
  struct CellKey {
    long long x, y;
    bool operator==(const CellKey&) const = default;
  };
  struct CellHash {
    size_t operator()(const CellKey& k) const {
      return std::hash<long long>()(k.x * 0x9E3779B97F4A7C15LL ^ (k.y + 0x632BE59BD9B4E019LL));
    }
  };
  // Made when the list is first divided as a long one (most lists hold a few members).
  struct DivisionGrid {
    std::unordered_map<CellKey, std::vector<CDPolygon*>, CellHash> cells;
    std::vector<CDPolygon*> wide, unboxed, unsettled;
    int settled = 0;
  };
  std::unique_ptr<DivisionGrid> grid_;
  std::uint32_t nextOrder_ = 1, passes_ = 0;
  bool Settle(CDPolygon* p);
  void Unsettle(CDPolygon* p);
  void UnsettleAll();
  bool DivideEach(std::uint64_t since, std::uint64_t upTo, double x0, double y0, double x1, double y1);
  bool DivideNear(std::uint64_t since, std::uint64_t upTo, double x0, double y0, double x1, double y1);
  friend class CDPolygon;

 public:
  CDPolygonList(const CDPolygonList&) = delete;
  CDPolygonList& operator=(const CDPolygonList&) = delete;
  ~CDPolygonList() override;
};
