#pragma once
// The window face: its point stores (declared first, so they outlive the zones), its list of
// frame zones, one per lite, its size and its box in three dimensions.
#include <array>
#include <string>

#include "geometry/DivisionZone.h"

// What the face builder reads of a whole window: its size, layout and divider counts, the
// KALDE result files of its frames and dividers, and the flux tags of such a file. The window
// library answers it from a window record; tests answer it in memory.
class WindowFaceSource {
 public:
  virtual ~WindowFaceSource() = default;
  virtual double GetWidth() = 0;
  virtual double GetHeight() = 0;
  // Frame sections, lites across, lites up: (4, 1, 1), (7, 2, 1) or (7, 1, 2).
  virtual void GetFrameInfo(int& nFrames, int& across, int& up) = 0;
  virtual int GetNumDividers(int lite, bool vertical) = 0;
  // Full paths; empty when the list row or the record is missing.
  virtual std::string GetFrameKaldeFile(int frameIndex) = 0;
  virtual std::string GetDividerKaldeFile(int lite) = 0;
  // The flux tags of the file; false when it cannot be read.
  virtual bool ReadTags(const std::string& path, ProfileTagList& tags) = 0;
  // Why the model file at path cannot be read ("<file> doesn't exist."), for the message that
  // names it; "" when the source cannot tell.
  virtual std::string TagsFileProblem(const std::string& path) { return (void)path, std::string(); }
  // The report name of a frame index in the window's layout (messages only).
  virtual std::string FrameName(int frameIndex);
  // The widths, mm, the window is laid out by, the ones its calculation takes: of frame section
  // frameIndex and of the dividers of lite. The face stretches each member's profile to them.
  // Below 0 (a source without records): the profile's own width.
  virtual double GetSectionWidth(int frameIndex) { return (void)frameIndex, -1.0; }
  virtual double GetDividerWidth(int lite) { return (void)lite, -1.0; }
  // What the calculation refuses in the window's own rows and records, in its words; "" when it
  // takes them. A face is built of no window its calculation refuses.
  virtual std::string CheckInputs() { return {}; }
};

// Four temperature strings in the order left, right, bottom, top.
struct SideTempStringSet {
  SideTempStringSet(const CTempString& l, const CTempString& r, const CTempString& b, const CTempString& t);
  CTempString left, right, bottom, top;
};

// Empties out, then appends copies of every node of first and then of second.
int ConcatTempStrings(const CTempString& first, const CTempString& second, CTempString& out);

class CSingleSurfaceWindow : public CObjectTag, public CPointSet {
 public:
  CSingleSurfaceWindow();
  CDPolygonList& Zones() { return zones_; }
  const CDPolygonList& Zones() const { return zones_; }
  CDPointUseList& ZonePointStore() { return zonePoints; }
  CDPointUseList& RingPointStore() { return tempZonePoints; }
  CDPointUseList& UAreaPointStore() { return areaPoints; }
  void GetSize(double& width, double& height) const { width = width_, height = height_; }
  CBox GetBoundingBox() const { return bounds_; }
  const CDPolygon3D& BackFace() const { return back_; }
  // Bottom, face at x + width, top, face at x.
  const CDPolygon3D& BoxFace(int i) const { return box_.at(static_cast<size_t>(i)); }

  // The outline of the whole window as one frame zone named name (widths given, no profiles).
  bool AddFrame(const std::string& name, double width, double height, const SideValues& frameWidths);
  // Stores the size, builds the box and adds the frame zone with its side profiles.
  bool AddFrameZone(const std::string& name, const CDPoint& origin, double width, double height,
                    const SideProfileSet& profiles);
  bool BuildWindowBox3D(const CDPoint& origin, double width, double height, const SideProfileSet& profiles);
  // Rings of every zone, then their three-way split.
  bool BuildRings();
  bool BuildUValueAreas();
  // Each string to the frame sections on its side of the face and the glass beside them.
  bool SetFrameSideTempStrings(const SideTempStringSet& set);
  bool SetFrameSideTempString(int side, const CTempString& P);
  // Shares the divider string D between the zones either side of each horizontal (vertical)
  // divider between lites: each zone's divider side gets the half of the member next to it,
  // its glass zone the part over its own frame-side width; both run from the divider's middle
  // into the zone.
  bool SetHorizontalDividerTempStrings(const CTempString& D);
  bool SetVerticalDividerTempStrings(const CTempString& D);
  // D unchanged on every left or right divider side.
  bool SetVerticalDividerSideTempStrings(const CTempString& D);
  // D on the divider sides between the sub-panes of the frame zone named zone.
  bool SetZoneHorizontalDividerTempStrings(const std::string& zone, const CTempString& D);
  bool SetZoneVerticalDividerTempStrings(const std::string& zone, const CTempString& D);
  bool AssignTemperatures();
  // Every U-value area of the face, in drawing order.
  std::vector<const CUArea*> UValueAreas() const;
  // Bands of every frame zone, then its side and cap faces in graded colours.
  void DrawTempBands3D(GLSink& sink, const TemperatureLegend& scale) const;

  // The face of a whole window: 1 when built, 0 at the first failing step, with the reason in
  // GetBuildError. Called once on a new face.
  int BuildFromWindow(WindowFaceSource& window);
  // The vertices a build may insert into its zones' sides, by the panes of the window's lites:
  // ten times what a face of them needs (some 20 a pane), and a bound on what a build that went
  // wrong can take (some 300 MB at the largest).
  static constexpr std::uint64_t kFaceVerticesPerPane = 200, kFaceVerticesBase = 20000;
  static std::uint64_t FaceVertexBudget(WindowFaceSource& window);
  // What a face holds, and the time its build and drawing take, grow with its panes times the
  // profile points each pane carries (every pane keeps its sides' profiles and sweeps them into
  // bands: some 170 bytes and 2 microseconds a point), and with its panes alone (their zones,
  // rings and areas, worth some kFacePaneBasePoints points each). A face of more than
  // kMaxFaceProfilePoints of them is refused by name before it is built: the largest face the
  // rules then take is built and drawn in a few seconds and well under 1 GB.
  static constexpr std::uint64_t kFacePaneBasePoints = 225, kMaxFaceProfilePoints = 2000000;
  // The points of that measure for lites of panes[l] panes whose members' largest profile holds
  // points[l] points (a pane's four sides each carry at most that many).
  static std::uint64_t FaceProfilePoints(const std::uint64_t* panes, const std::uint64_t* points, int lites);
  // "" within the limit; else "Its <n> panes on member profiles ... would hold ..." (the caller names the face).
  static std::string FaceProfilePointsRefusal(const std::uint64_t* panes, const std::uint64_t* points, int lites);
  const std::string& GetBuildError() const { return buildError_; }
  // What a successful build changed to make the face (edge-of-glass bands narrowed to fit their
  // glass), one sentence each; empty when it built the window as given.
  const std::vector<std::string>& GetBuildNotes() const { return buildNotes_; }
  // 0 when read with at least one point, 1 for an empty path, 2 when the file is unreadable or
  // holds no such profile.
  int LoadFrameProfile(WindowFaceSource& window, int frameIndex, CDPolyLine3DWithTemp& profile, bool mirror);
  int LoadMullionProfile(WindowFaceSource& window, int frameIndex, CDPolyLine3DWithTemp& profile, bool reverse);
  int LoadDividerProfile(WindowFaceSource& window, int lite, CDPolyLine3DWithTemp& profile, bool reverse);
  // The built-in 600 x 450 window with stepped frame profiles.
  int BuildTestModel();

 private:
  int Build(WindowFaceSource& window);
  bool SetDividerTempStrings(const CTempString& D, const int (&sides)[2]);
  int LoadProfile(WindowFaceSource& window, const std::string& path, const std::string& what,
                  CDPolyLine3DWithTemp& profile, bool divider, bool flag);
  bool Fail(const std::string& message);

  CDPolygonList zones_{"FrameZone", "CSingleSurfaceWindow"};
  double height_ = 0, width_ = 0;
  CDPolygon3D back_;
  std::array<CDPolygon3D, 4> box_;
  CBox bounds_;
  std::string buildError_;
  std::vector<std::string> buildNotes_;
};
