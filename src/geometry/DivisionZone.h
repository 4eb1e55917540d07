#pragma once
// The zones of the window face: a frame zone per lite with its glass zone of division zones;
// each zone builds its frame and edge-of-glass rings, its centre of glass and its U-value areas.
#include <array>
#include <memory>
#include <string>

#include "geometry/DPolygon.h"
#include "geometry/RenderPolygon.h"

// A U-value area: one frame, divider, edge-of-glass or centre-of-glass region.
class CUArea : public CDPolygon {
 public:
  CUArea() : CDPolygon("CUArea") {}
  void SetZoneIndex(int i) override { zoneIndex_ = i; }
  int GetZoneIndex() const override { return zoneIndex_; }
  void DrawUValueAreas(FacePainter& painter, const ViewTransform& t) const override;

 private:
  int zoneIndex_ = 0;
};

// One piece of a ring trapezoid, or the centre of glass, carrying end temperature strings.
class CDPolygonTempZone : public CDPolygon {
 public:
  CDPolygonTempZone() : CDPolygon("CDPolygonTempZone") {}
  void SetZoneIndex(int i) override { zoneIndex_ = i; }
  int GetZoneIndex() const override { return zoneIndex_; }
  int SetEndTempStrings(const CTempString& a, const CTempString& b) override {
    first.Copy(a);
    second.Copy(b);
    return 1;
  }
  // Stores (b, a) and sets the render polygon up from the corners and the end strings.
  bool PrepareTempRendering(int a, int b) override;
  bool PrepareZoneRendering(int a, int b) override { return PrepareTempRendering(a, b); }
  // A "UniformTempZone" (a centre of glass) in one colour, any other zone as a gradient.
  void DrawTemperatures(FacePainter& painter, const CTransWorldToView& view,
                        const TemperatureLegend& scale) const override;
  // The render polygon once prepared; an unprepared zone answers one that was never set up.
  const CRenderPolygon& RenderPolygon() const;
  CTempString first, second;

 private:
  int zoneIndex_ = 0;
  int renderA_ = 0, renderB_ = 0;
  // Made when the zone is first prepared for drawing: a face holds tens of thousands of
  // temperature zones, most of which a view never prepares while the face is being built.
  std::unique_ptr<CRenderPolygon> render_;
};

// The trapezoid over one side of a ring: one quadrilateral, three pieces once split.
class CFeatureTrapezoid : public CDPolygonList {
 public:
  CFeatureTrapezoid() : CDPolygonList("", "CFeatureReapezoid") {}
  bool Build(const CDPoint (&p)[4], CDPointUseList* store, CDivisionZone* zone);
  // A temperature zone on the four points, owned by this trapezoid, in the trapezoid's point
  // store; false (and nothing added) when it cannot be built.
  bool AddQuadrilateral(const CDPoint (&p)[4]);
  // Corner piece at P0/P3 (index 1), middle piece (3), corner piece at P1/P2 (2); the cuts pass
  // through the points at f1 and f2 of the inner side measured from P3.
  bool SplitInThree(double f1, double f2);
  bool SplitAtInnerVertices();
  // With L0..L2 the outer side lengths of the three pieces: total = L0 + L1 + L2,
  // f1 = L0 / total, f2 = (L0 + L1) / total; one unsplit piece gives (0, 1, its length).
  bool FeatureFractions(double& f1, double& f2, double& total) const;
  // The corner strings and the side string: (start, side) on the first piece, (side, side) on
  // the middle one, (side, end) on the last.
  bool SetStrings(const CTempString& start, const CTempString& side, const CTempString& end);
  // PrepareTempRendering of its three pieces, stopping at the first false; std::invalid_argument
  // for a trapezoid not split in three.
  bool PrepareRendering(int a, int b);
  CTempString startCorner, sideString, endCorner;
};

class CDPolygon4TempZone : public CObjectTag {
 public:
  CDPolygon4TempZone() : CObjectTag("CDPolygon4TempZone") {}
  // Trapezoid i lies between outer corners i, i+1 and inner corners i+1, i.
  bool BuildTrapezoids(const CDPoint (&outer)[4], const CDPoint (&inner)[4], CDPointUseList* store,
                       CDivisionZone* zone);
  // mode 1 by the zone's edge-of-glass fractions, mode 0 at the inner vertices.
  bool SplitTrapezoids(int mode);
  // Each side's string with its corners blended with the neighbouring sides' strings.
  bool SetRingTempStrings(const CTempString& bottom, const CTempString& right, const CTempString& top,
                          const CTempString& left);
  bool IsBuilt() const { return built_; }
  // The four outer and the four inner corners the trapezoids were built on, in corner order.
  void GetOuterCorners(CDPoint (&out)[4]) const;
  void GetInnerCorners(CDPoint (&out)[4]) const;
  // Every piece of the four trapezoids in order; stops at the first that fails.
  bool PrepareRendering(int a, int b);
  // The ring's point store (every trapezoid's) and owning zone.
  void SetOwners(CDPointUseList* store, CDivisionZone* zone);
  // The list pass of every trapezoid: their sides divided at the store's points.
  bool InsertInnerVertices();
  void DrawTemperatures(FacePainter& painter, const CTransWorldToView& view, const TemperatureLegend& scale) const;
  // The outline of every piece of the four trapezoids in the pen's colour.
  void DrawOutline(FacePainter& painter, const ViewTransform& t, FaceColour pen) const;
  // The mask of every piece of the four trapezoids.
  void DrawMaskGL(GLSink& sink) const;
  CFeatureTrapezoid& Trapezoid(int i);
  const CFeatureTrapezoid& Trapezoid(int i) const;

 private:
  std::array<CFeatureTrapezoid, 4> trapezoids_;
  CDPoint outer_[4], inner_[4];
  CDivisionZone* zone_ = nullptr;
  bool built_ = false;
};

class CGlassZone;

// A row and a column indexing a division zone.
class CDivisionZoneIndex {
 public:
  CDivisionZoneIndex() = default;
  CDivisionZoneIndex(int row, int column) : row(row), column(column) {}
  virtual ~CDivisionZoneIndex() = default;
  int row = 0, column = 0;
};

// The glass across each of n equal pieces of a span between sections w0 and w1 wide (measured
// between their middles) that n - 1 members w wide cut.
double ClearWidthBetweenMembers(double span, double w0, double w1, int n, double w);
// Whether every piece keeps its edge-of-glass bands without turning inside out: e0 at the
// first section, a before and b after each member, e1 at the last section.
bool MembersFit(double clear, int n, double e0, double a, double b, double e1);

class CDivisionZone : public CDPolygon {
 public:
  enum AreaSlot { kLeftSection, kRightSection, kTopSection, kBottomSection, kLeftBand, kRightBand, kTopBand,
                  kBottomBand, kCentre, kAreaCount };
  CDivisionZone() : CDivisionZone("CDivisionZone") {}
  ~CDivisionZone() override;

  void SetPointStore(CDPointUseList* store) override { zonePointStore_ = store; }
  CDPointUseList* GetZonePointStore() const { return zonePointStore_; }
  void SetAreaPointStore(CDPointUseList* store) override { AreaPointStore = store; }
  void SetZoneName(const std::string& name) override {
    if (name == zoneName_) return;
    std::string old = std::move(zoneName_);
    zoneName_ = name;
    if (nameIndex_) nameIndex_->ZoneRenamed(this, old);
  }
  bool TellsZoneRenames() const override { return true; }
  std::string GetZoneName() const override { return zoneName_; }
  bool HasZoneName(const std::string& name) const override { return zoneName_ == name; }
  void SetSideWidths(double l, double r, double b, double t) override;
  SideValues GetSideWidthsRecord() const override;
  double GetSideWidth(int side) const override;
  void SetEdgeOfGlassWidths(double l, double r, double b, double t) override;
  SideValues GetEdgeOfGlassWidthsRecord() const override;
  double GetEdgeOfGlassWidth(int side) const override;
  void GetEdgeOfGlassFractions(int side, double& f1, double& f2) const override;
  void SetEdgeOfGlassFractions(int side, double f1, double f2) override;
  void SetSideWidthFractions(int side, double f1, double f2) override;
  void GetSideWidthFractions(int side, double& f1, double& f2) const override;
  int GetSideTempStrings(CTempString (&out)[4]) const override;
  // The zone's four corners as one black polygon at z = 0.
  void DrawFaceGL(GLSink& sink) const override;
  // The masks of the frame ring's and the edge-of-glass ring's pieces, then of the centre (the
  // zone's own corners until its rings are built).
  void DrawMaskGL(GLSink& sink) const override;
  bool BuildZoneRings() override;
  bool SplitRingTrapezoids() override;
  bool BuildUValueAreas() override;
  void DrawUValueAreas(FacePainter& painter, const ViewTransform& t) const override;
  bool SetSideProfiles(const SideProfileSet& s) override;
  bool GetSideProfiles(SideProfileSet& s) const override;
  void GetOuterCorners3D(CDPoint3D (&p)[4]) const override;
  bool BuildTempBands3D() override;
  void BuildSideFaces3D() override;
  void DrawTempBands3D(GLSink& sink, const TemperatureLegend& scale) const override;
  void DrawSideFaces(GLSink& sink, const ColourF& side, const ColourF& cap) const override;
  void DrawBoundary(FacePainter& painter, const ViewTransform& t) const override;
  // The zone outlines in white: the pieces of the frame ring, of the edge-of-glass ring and the
  // centre of glass (the zone's own sides until its rings are built).
  void DrawOutline(FacePainter& painter, const ViewTransform& t) const override;
  // Assigns the temperatures, then prepares the frame ring, the edge-of-glass ring and the
  // centre; drawn in that order.
  bool PrepareZoneRendering(int a, int b) override;
  void DrawTemperatures(FacePainter& painter, const CTransWorldToView& view,
                        const TemperatureLegend& scale) const override;
  std::string Describe() const override;
  // Bands 0..3 of the frame ring, 4..7 of the edge-of-glass ring, each bottom, right, top, left.
  const CDNonuniformTempBand3D& Band(int i) const { return i < 4 ? frameBands_.at(i) : edgeBands_.at(i - 4); }
  // The two outer corners of band i (numbered as Band); std::out_of_range past 7.
  void GetBandEndPoints(int i, CDPoint3D& first, CDPoint3D& last) const { Band(i).GetEndPoints(first, last); }
  const CDPolygon3D& Centre3D() const { return centre3D_; }
  const CDPolygon3D& CapFace() const { return cap_; }
  const CDPolygon3D& SideFace(int k) const { return sideFaces_.at(k); }
  double GetCentreDepth() const;

  // The ring pass of the frame ring and the edge-of-glass ring, then the polygon pass of the
  // centre: every side divided at the points of its store that lie strictly inside it.
  bool InsertInnerVertices();
  // The side strings carried over the frame ring, the edge-of-glass ring and the centre.
  virtual bool AssignTemperatures();
  void SetSideTempString(int side, const CTempString& s) { WidthSide(side)->tempString.Copy(s); }
  const CTempString& GetSideTempString(int side) const { return WidthSide(side)->tempString; }

  void ComputeRingCorners(CDPoint (&outer)[4], CDPoint (&middle)[4], CDPoint (&inner)[4]) const;
  const CUArea* Area(AreaSlot slot) const { return areas_[slot].get(); }
  const CDPolygon4TempZone& FrameRing() const { return frameRing_; }
  const CDPolygon4TempZone& EdgeOfGlassRing() const { return edgeRing_; }
  const CDPolygonTempZone* CentrePolygon() const { return centre_.get(); }

 protected:
  explicit CDivisionZone(std::string tag) : CDPolygon(std::move(tag)) {}
  bool BuildArea(AreaSlot slot, const CDPoint (&p)[4]);
  // Section width of a side, halved on a divider side.
  double CountedWidth(int side) const;

  std::string zoneName_;
  CDPolygon4TempZone edgeRing_;
  std::unique_ptr<CDPolygonTempZone> centre_;
  CDPointUseList* zonePointStore_ = nullptr;
  CDPointUseList* AreaPointStore = nullptr;
  std::array<std::unique_ptr<CUArea>, kAreaCount> areas_;
  CDPolygon4TempZone frameRing_;
  // Bands of one ring from its trapezoids and one profile per side (bottom, right, top, left).
  using RingRuns = std::array<const CDPolyLine3DWithTemp*, 4>;
  bool BuildRingBands(const CDPolygon4TempZone& ring, const RingRuns& run,
                      std::array<CDNonuniformTempBand3D, 4>& bands);
  void BuildFacesAtDepth(double z0);
  std::array<CDNonuniformTempBand3D, 4> frameBands_, edgeBands_;
  CDPolygon3D centre3D_, cap_;
  std::array<CDPolygon3D, 4> sideFaces_;
};

class CGlassZone : public CDPolygonList {
 public:
  CGlassZone() : CDPolygonList("GlassZone", "CGlassZone") {}
  // Edge-of-glass plus section width of the first member whose side is a frame section; -1
  // when none is.
  double FrameSideWidth(int side) const;
  // The string on that side of every member whose side is not a divider.
  bool SetSideTempString(int side, const CTempString& s);
  bool AssignTemperatures();
  // SetAreaPointStore of every member, in order.
  void SetMembersAreaPointStore(CDPointUseList* store) {
    for (int i = 0; i < GetSize(); ++i) At(i)->SetAreaPointStore(store);
  }
  // BuildUValueAreas of every member with the store it holds, stopping at the first false.
  bool BuildUValueAreas();
};

class CFrameZone : public CDivisionZone {
 public:
  CFrameZone() : CDivisionZone("CFrameZone") {}
  ~CFrameZone() override;
  void SetPointStore(CDPointUseList* store) override;
  void SetAreaPointStore(CDPointUseList* store) override;
  bool BuildZoneRings() override;
  bool SplitRingTrapezoids() override;
  bool BuildUValueAreas() override;
  bool AssignTemperatures() override;
  void DrawUValueAreas(FacePainter& painter, const ViewTransform& t) const override;
  void DrawOutline(FacePainter& painter, const ViewTransform& t) const override;
  // Its own face, then every glass-zone member's.
  void DrawFaceGL(GLSink& sink) const override;
  // Its frame ring's pieces, then every glass-zone member.
  void DrawMaskGL(GLSink& sink) const override;
  bool BuildTempBands3D() override;
  void BuildSideFaces3D() override;
  void DrawTempBands3D(GLSink& sink, const TemperatureLegend& scale) const override;
  void DrawBoundary(FacePainter& painter, const ViewTransform& t) const override;
  // The frame ring, then every member of the glass zone.
  bool PrepareZoneRendering(int a, int b) override;
  void DrawTemperatures(FacePainter& painter, const CTransWorldToView& view,
                        const TemperatureLegend& scale) const override;
  // The glass zone "name" cut from the side profiles: the outer part of each section stays
  // with this zone, the inner part and the glass edge go to the new division zone.
  bool CarveGlassZone(const std::string& name);
  // The glazed area of the lite as one division zone of the glass zone, with the given
  // edge-of-glass widths (left, right, bottom, top).
  bool CarveGlassZone(const std::string& name, const SideValues& edgeOfGlass);
  CGlassZone& GetGlassZone() { return glassZone_; }
  const CGlassZone& GetGlassZone() const { return glassZone_; }

 private:
  CDPointUseList glassPoints_;
  CGlassZone glassZone_;
};
