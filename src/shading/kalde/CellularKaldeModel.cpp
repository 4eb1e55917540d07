/*
 * Turns the measurements of one cell into polygons with boundary segments and writes them as XML
 * text. UsableCell guards both builders, so their square roots and material look-ups need no
 * checks of their own. The builders work out corner points and then list polygons, whose segments
 * carry condition, emissivity and tag. KLDXTemplateText gathers the distinct materials and
 * conditions and refers to them by name, so a name must stand for one set of values.
 * writeKLDXTemplate adds the date and puts the text on disk.
 */
#include "shading/kalde/CellularKaldeModel.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>

#include "base/IniFile.h"
#include "platform/paths/OutputFileCheck.h"

namespace fenrik::shading {

namespace {

// The namespace of the model format.
constexpr const char* kKaldeXmlNamespace = "urn:fenrik:kalde-xml";
// Hr of the shade's two film conditions, as the program has always written it.
constexpr double kShadeFilmHr = -431602080.0;

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The number keeps the names apart, as polygons refer to their material by name in the text. The
// emissivities stay at their defaults here; the walls' own values go into the segments.
KaldeModelMaterial CavityMaterial(int number, double conductivity) {
  KaldeModelMaterial m;
  m.Name = "Frame Cavity NFRC 100_Cavity_" + std::to_string(number);
  m.Type = 1;
  m.Conductivity = conductivity;
  m.RGBColor = "0x00FF00";
  m.Cavity = true;
  return m;
}

KaldeModelMaterial FabricMaterial() {
  KaldeModelMaterial m;
  m.Name = "Mohair";
  m.Type = 0;
  m.Conductivity = 0.14;
  m.RGBColor = "0x8000FF";
  return m;
}

// Emissivities of the description's materials: mK.front and mK.back.
struct WallEmissivities {
  // A reference, so the description must outlive this object. The look-ups test neither index nor
  // pointer and rely on UsableCell having passed.
  const CellularShadeDescription& cell;
  double Front(std::size_t k) const { return cell.Materials[k]->EmissivityFront; }
  double Back(std::size_t k) const { return cell.Materials[k]->EmissivityBack; }
};

}  // namespace

double CellInCellCavityWidth(const CellularShadeDescription& cell) {
  if (cell.SideWallLengths.size() < 2) return 0.0;
  // Half the cell height and the wall's horizontal reach form a right triangle with the wall as
  // its long side. With a height of 20 and walls of 12.5 and 14.5 the reaches are 7.5 and 10.5, so
  // the cavity is 3 wide.
  const double h2 = cell.CellHeight * cell.CellHeight / 4.0;
  const double s1 = cell.SideWallLengths[0], s2 = cell.SideWallLengths[1];
  return std::sqrt(std::max(0.0, s2 * s2 - h2)) - std::sqrt(std::max(0.0, s1 * s1 - h2));
}

namespace {

// The material count is a minimum, the side wall count exact. The comparisons are written negated
// so that a NaN, for which they are false, is refused.
bool UsableCell(const CellularShadeDescription& cell, std::size_t materials, std::size_t sideWalls) {
  // One side-wall length per cell: more could not be matched to the cells.
  if (cell.Materials.size() < materials || cell.SideWallLengths.size() != sideWalls) return false;
  for (std::size_t k = 0; k < materials; ++k)
    if (!cell.Materials[k]) return false;
  const double h = cell.CellHeight;
  if (!(h > 0.0) || !(cell.InnerWallLength >= 0.0)) return false;
  // A side wall shorter than half the cell height cannot reach from the top to the middle.
  for (std::size_t s = 0; s < sideWalls; ++s)
    if (!(cell.SideWallLengths[s] >= h / 2.0) || !std::isfinite(cell.SideWallLengths[s])) return false;
  // An infinite inner wall passes the comparison with zero and is caught here.
  if (!std::isfinite(h) || !std::isfinite(cell.InnerWallLength)) return false;
  // A cell without an inner wall whose side walls stand straight has no area.
  if (!(cell.InnerWallLength > 0.0) && !(cell.SideWallLengths[0] > h / 2.0)) return false;
  // The outer cell of a cell in cell wraps the inner one: its side wall must be the longer,
  // else the walls of the two cells overlap and the model does not close.
  if (sideWalls >= 2 && !(cell.SideWallLengths[1] > cell.SideWallLengths[0])) return false;
  // Between the two cells lies a cavity as wide as the outer wall reaches beyond the inner one;
  // narrower than a wall, it cannot be meshed.
  if (sideWalls >= 2 && CellInCellCavityWidth(cell) < kCellWallThickness) return false;
  return true;
}

KaldeBoundarySegment Segment(const KaldeModelBoundaryCondition& bc, KaldeModelPoint from, KaldeModelPoint to,
                             double emissivity, const std::string& tag = std::string()) {
  KaldeBoundarySegment s;
  s.Condition = bc;
  s.From = from;
  s.To = to;
  s.UFactorTag = tag;
  s.Emissivity = emissivity;
  return s;
}

std::string Fixed(double value) { return IniFile::FormatFixed6(value); }

// Goes through the text once, so the ampersand of an inserted entity is not escaped again.
// Apostrophes can stay, as Attribute puts values in double quotes.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // In an attribute a parser reads tab, line feed and carriage return as blanks.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Attribute(const char* name, const std::string& value) {
  return std::string(name) + "=\"" + Escaped(value) + "\"";
}

}  // namespace

// Numbers are compared exactly, without a tolerance. KLDXTemplateText merges conditions by this
// test but segments name them by Name alone, so a change to one use of a condition needs a new
// name or the same change in the others.
bool KaldeModelBoundaryCondition::SameAs(const KaldeModelBoundaryCondition& o) const {
  return Name == o.Name && Type == o.Type && H == o.H && HeatFLux == o.HeatFLux && Temperature == o.Temperature &&
         SameIgnoringCase(RGBColor, o.RGBColor) && Tr == o.Tr && Hr == o.Hr && Ei == o.Ei &&
         Viewfactor == o.Viewfactor && RadiationModel == o.RadiationModel && ConvectionFlag == o.ConvectionFlag &&
         FluxFlag == o.FluxFlag && RadiationFlag == o.RadiationFlag &&
         ConstantTemperatureFlag == o.ConstantTemperatureFlag && EmisModifier == o.EmisModifier;
}

// Holds no film values: the emissivity of a cavity wall travels in its segment. FluxFlag is on by
// default and has to be switched off here.
KaldeModelBoundaryCondition FrameCavitySurfaceCondition() {
  KaldeModelBoundaryCondition bc;
  bc.Name = "Frame Cavity Surface";
  bc.Type = 7;
  bc.RGBColor = "0xFF0000";
  bc.FluxFlag = false;
  return bc;
}

// The argument changes the radiation flag alone; Tr and Hr are filled in either way. Temperature
// and Tr hold the same value and should be changed together.
KaldeModelBoundaryCondition ShadeOutsideCondition(bool radiation) {
  KaldeModelBoundaryCondition bc;
  bc.Name = "ShadeOutE";
  bc.Type = 0;
  bc.H = 26.0;
  bc.Temperature = -18.0;
  bc.RGBColor = "0x0080C0";
  bc.Tr = -18.0;
  bc.Hr = kShadeFilmHr;
  bc.RadiationModel = 1;
  bc.ConvectionFlag = true;
  bc.FluxFlag = false;
  bc.RadiationFlag = radiation;
  return bc;
}

// Built like the outdoor condition, with its own film coefficient, temperatures, colour and
// radiation model.
KaldeModelBoundaryCondition ShadeInsideCondition(bool radiation) {
  KaldeModelBoundaryCondition bc;
  bc.Name = "ShadeInE";
  bc.Type = 0;
  bc.H = 3.12;
  bc.Temperature = 21.0;
  bc.RGBColor = "0xFF8080";
  bc.Tr = 21.0;
  bc.Hr = kShadeFilmHr;
  bc.RadiationModel = 3;
  bc.ConvectionFlag = true;
  bc.FluxFlag = false;
  bc.RadiationFlag = radiation;
  return bc;
}

bool BuildSingleCellModel(const CellularShadeDescription& cell, KaldeModel& model) {
  // Emptied before the check, so a refused description does not leave an earlier model behind.
  model.clear();
  if (!UsableCell(cell, 3, 1)) return false;
  const double h = cell.CellHeight, w = cell.InnerWallLength, s1 = cell.SideWallLengths[0];
  // For a height of 20 and a side wall of 12.5 this is 7.5; with an inner wall of 10 the hexagon
  // then runs from x = -7.5 to 17.5, with the tips at y = 10.
  const double c = std::sqrt(s1 * s1 - h * h / 4.0);
  const KaldeModelPoint p1{-c, h / 2.0}, p2{0.0, 0.0}, p3{w, 0.0}, p4{w + c, h / 2.0}, p5{w, h}, p6{0.0, h};
  const WallEmissivities m{cell};
  const KaldeModelBoundaryCondition cavity = FrameCavitySurfaceCondition();
  const KaldeModelBoundaryCondition out = ShadeOutsideCondition(false);
  const KaldeModelBoundaryCondition in = ShadeInsideCondition(false);
  // The default values of the type are the adiabatic condition.
  const KaldeModelBoundaryCondition adiabatic;

  KaldeModelPolygon p;
  p.ID = 1;
  p.Material = CavityMaterial(1, 0.099778);
  p.Points = {p1, p2, p3, p4, p5, p6};
  p.Enclosure = 1;
  // The six walls appear twice, first as cavity surfaces and then as outer faces. Material 2 forms
  // the outdoor side and material 1 the indoor side, both with the front towards the outdoors: the
  // cavity therefore sees the back of 2 but the front of 1. Material 0 is the top and bottom, with
  // its back to the cavity. The tag marks the two indoor faces.
  p.Segments = {
      Segment(cavity, p6, p1, m.Back(2)),    Segment(cavity, p5, p6, m.Back(0)),
      Segment(cavity, p4, p5, m.Front(1)),   Segment(cavity, p3, p4, m.Front(1)),
      Segment(cavity, p2, p3, m.Back(0)),    Segment(cavity, p1, p2, m.Back(2)),
      Segment(out, p2, p1, m.Front(2)),      Segment(adiabatic, p3, p2, m.Front(0)),
      Segment(in, p4, p3, m.Back(1), "Frame"), Segment(in, p5, p4, m.Back(1), "Frame"),
      Segment(adiabatic, p6, p5, m.Front(0)), Segment(out, p1, p6, m.Front(2)),
  };
  model.push_back(std::move(p));
  return true;
}

bool BuildCellInCellModel(const CellularShadeDescription& cell, KaldeModel& model) {
  model.clear();
  if (!UsableCell(cell, 5, 2)) return false;
  const double h = cell.CellHeight, w = cell.InnerWallLength;
  const double s1 = cell.SideWallLengths[0], s2 = cell.SideWallLengths[1];
  const double f1 = std::sqrt(s1 * s1 - h * h / 4.0), f2 = std::sqrt(s2 * s2 - h * h / 4.0);
  // The horizontal width of a wall 0.11 mm thick.
  const double t1 = 0.11 * s1 / (h / 2.0), t2 = 0.11 * s2 / (h / 2.0);
  // Places the model so that its leftmost point d1 lies at x = 250 and its lowest edge, 0.11 below
  // yB, at y = -250. For a height of 20, yM is -239.89 and yT is -229.89.
  const double x0 = 250.0 + t2 + f2 + t1 + w / 2.0, xL = x0 - w / 2.0, xR = x0 + w / 2.0;
  const double yB = -249.89, yM = h / 2.0 - 249.89, yT = h - 249.89;

  // The a points are the inner cavity's corners and the b points the outer face of the walls
  // around it; c and d are the inner and outer faces of the outer cell's side walls. The outer
  // walls start at the b corners, so the gap between the cells is a wedge that closes at top and
  // bottom.
  const KaldeModelPoint a1{xL - f1, yM}, a2{xL, yT}, a3{xR, yT}, a4{xR + f1, yM}, a5{xR, yB}, a6{xL, yB};
  const KaldeModelPoint d1{xL - t1 - f2 - t2, yM}, d2{xL - t1, yT + 0.11}, d3{xR + t1, yT + 0.11},
      d4{xR + t1 + f2 + t2, yM}, d5{xR + t1, yB - 0.11}, d6{xL - t1, yB - 0.11};
  const KaldeModelPoint b1{xL - t1 - f1, yM}, b2{xL - t1, yT}, b3{xR + t1, yT}, b4{xR + t1 + f1, yM},
      b5{xR + t1, yB}, b6{xL - t1, yB};
  const KaldeModelPoint c1{xL - t1 - f2, yM}, c4{xR + t1 + f2, yM};
  // The e points cut the narrow ends off both gaps at 12 % of the height. That is 24 % of the half
  // height a side wall spans, hence 0.24 of its reach: for a height of 20 and reaches of 7.5 and
  // 10.5, 2.4 below the top and 1.8 and 2.52 outwards.
  const double top = yT - 0.12 * h, bottom = yB + 0.12 * h;
  const KaldeModelPoint e1{xL - t1 - 0.24 * f1, top}, e2{xL - t1 - 0.24 * f2, top}, e3{xR + t1 + 0.24 * f1, top},
      e4{xR + t1 + 0.24 * f2, top}, e5{xR + t1 + 0.24 * f1, bottom}, e6{xR + t1 + 0.24 * f2, bottom},
      e7{xL - t1 - 0.24 * f1, bottom}, e8{xL - t1 - 0.24 * f2, bottom};

  // Indexed by cavity number minus one. The upper and lower ends of a gap, 2 and 3 or 5 and 6,
  // have equal values but remain separate materials through their names.
  static constexpr double kCavityConductivity[7] = {0.099778, 0.026301, 0.026301, 0.037405,
                                                    0.028582, 0.028582, 0.043459};
  const WallEmissivities m{cell};
  const KaldeModelBoundaryCondition cs = FrameCavitySurfaceCondition();
  const KaldeModelBoundaryCondition out = ShadeOutsideCondition(true);
  const KaldeModelBoundaryCondition in = ShadeInsideCondition(true);
  const KaldeModelBoundaryCondition adiabatic;

  // A cavity number of 0 means fabric; others must lie within 1 to 7, the size of the table above.
  const auto polygon = [&](int id, int cavity, int enclosure, std::vector<KaldeModelPoint> points,
                           std::vector<KaldeBoundarySegment> segments) {
    KaldeModelPolygon p;
    p.ID = id;
    p.Material = cavity > 0 ? CavityMaterial(cavity, kCavityConductivity[cavity - 1]) : FabricMaterial();
    p.Points = std::move(points);
    p.Enclosure = enclosure;
    p.Segments = std::move(segments);
    model.push_back(std::move(p));
  };
  polygon(1, 1, 1, {a1, a6, a5, a4, a3, a2},
          {Segment(cs, a1, a6, m.Back(2)), Segment(cs, a6, a5, m.Back(0)), Segment(cs, a5, a4, m.Front(1)),
           Segment(cs, a4, a3, m.Front(1)), Segment(cs, a3, a2, m.Back(0)), Segment(cs, a2, a1, m.Back(2))});
  // The outdoor gap is cut into upper end, lower end and middle, which share enclosure 4. The cuts
  // e1 to e2 and e7 to e8 get no segment because no wall stands there. Surfaces are the back of
  // material 4 and the front of material 2.
  polygon(2, 2, 4, {e2, e1, b2}, {Segment(cs, b2, e2, m.Back(4)), Segment(cs, e1, b2, m.Front(2))});
  polygon(3, 3, 4, {e8, b6, e7}, {Segment(cs, e8, b6, m.Back(4)), Segment(cs, b6, e7, m.Front(2))});
  polygon(4, 4, 4, {c1, e8, e7, b1, e1, e2},
          {Segment(cs, c1, e8, m.Back(4)), Segment(cs, e7, b1, m.Front(2)), Segment(cs, b1, e1, m.Front(2)),
           Segment(cs, e2, c1, m.Back(4))});
  // The indoor gap, cut the same way with enclosure 7, between the back of material 1 and the
  // front of material 3.
  polygon(5, 5, 7, {b3, e3, e4}, {Segment(cs, b3, e3, m.Back(1)), Segment(cs, e4, b3, m.Front(3))});
  polygon(6, 6, 7, {b5, e6, e5}, {Segment(cs, b5, e6, m.Front(3)), Segment(cs, e5, b5, m.Back(1))});
  polygon(7, 7, 7, {e5, e6, c4, e4, e3, b4},
          {Segment(cs, b4, e5, m.Back(1)), Segment(cs, e6, c4, m.Front(3)), Segment(cs, c4, e4, m.Front(3)),
           Segment(cs, e3, b4, m.Back(1))});
  // Walls of the inner cell have no segments, since the cavity polygons on both sides already
  // carry them. The e points are corners here too, so that walls and gap polygons meet at common
  // points.
  polygon(8, 0, 0, {a6, a1, b1, e7, b6}, {});
  polygon(9, 0, 0, {a2, b2, e1, b1, a1}, {});
  // The outer walls bring a segment for their outside face alone; the gap side belongs to the
  // cavity polygons.
  polygon(10, 0, 0, {d6, b6, e8, c1, d1}, {Segment(out, d1, d6, m.Front(4))});
  polygon(11, 0, 0, {d1, c1, e2, b2, d2}, {Segment(out, d2, d1, m.Front(4))});
  polygon(12, 0, 0, {a4, a5, b5, e5, b4}, {});
  polygon(13, 0, 0, {b3, a3, a4, b4, e3}, {});
  polygon(14, 0, 0, {b5, d5, d4, c4, e6}, {Segment(in, d5, d4, m.Back(3), "Frame")});
  polygon(15, 0, 0, {c4, d4, d3, b3, e4}, {Segment(in, d4, d3, m.Back(3), "Frame")});
  // The bottom and top strips also take in the a corners, where the inner walls end.
  polygon(16, 0, 0, {b6, d6, d5, b5, a5, a6}, {Segment(adiabatic, d6, d5, m.Front(0))});
  polygon(17, 0, 0, {d2, b2, a2, a3, b3, d3}, {Segment(adiabatic, d3, d2, m.Front(0))});
  return true;
}

std::string KLDXTemplateText(const KaldeModel& model, const std::string& saveDate) {
  const std::string eol = "\r\n";
  std::string t;
  t += "<?xml version=\"1.0\"?>" + eol;
  t += "<KALDE-XML " + Attribute("xmlns", kKaldeXmlNamespace) + ">" + eol;
  t += "<KaldeVersion>Version 7.5.3.0</KaldeVersion>" + eol;
  // The date goes in unescaped and the line end is added here, so it must come without one.
  t += "<SaveDate>" + saveDate + eol + "</SaveDate>" + eol;
  t += "<Title></Title>" + eol + "<CreatedBy></CreatedBy>" + eol + "<Company></Company>" + eol +
       "<Client></Client>" + eol;
  t += "<CrossSectionType>Sill</CrossSectionType>" + eol + "<Notes></Notes>" + eol + "<Units>SI</Units>" + eol;
  t += "<MeshControl MeshLevel=\"8\" ErrorCheckFlag=\"1\" ErrorLimit=\"" + Fixed(10.0) +
       "\" MaxIterations=\"5\" CMAflag=\"0\" />" + eol;

  // Materials and boundary conditions once each, in the order of first use.
  std::vector<const KaldeModelMaterial*> materials;
  std::vector<const KaldeModelBoundaryCondition*> conditions;
  for (const KaldeModelPolygon& p : model) {
    bool known = false;
    for (const KaldeModelMaterial* m : materials) known = known || *m == p.Material;
    if (!known) materials.push_back(&p.Material);
  }
  for (const KaldeModelPolygon& p : model)
    for (const KaldeBoundarySegment& s : p.Segments) {
      // For a cell in cell this leaves four of the 28 conditions, in the order cavity surface,
      // outdoor, indoor, adiabatic.
      bool known = false;
      for (const KaldeModelBoundaryCondition* c : conditions) known = known || c->SameAs(s.Condition);
      if (!known) conditions.push_back(&s.Condition);
    }

  t += "<Materials>" + eol;
  for (const KaldeModelMaterial* m : materials) {
    t += "\t<Material " + Attribute("Name", m->Name) + " " + Attribute("Type", std::to_string(m->Type)) + " " +
         Attribute("Conductivity", Fixed(m->Conductivity)) + " " + Attribute("Absorptivity", Fixed(m->Absorptivity)) +
         " " + Attribute("EmissivityFront", Fixed(m->EmissivityFront)) + " " +
         Attribute("EmissivityBack", Fixed(m->EmissivityBack)) + " " + Attribute("RGBColor", m->RGBColor);
    if (m->Cavity) t += " " + Attribute("CavityModel", std::to_string(m->CavityModel));
    t += " />" + eol;
  }
  t += "</Materials>" + eol;

  const auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  t += "<BoundaryConditions>" + eol;
  for (const KaldeModelBoundaryCondition* c : conditions) {
    t += "\t<BoundaryCondition " + Attribute("Name", c->Name) + " " + Attribute("Type", std::to_string(c->Type)) +
         " " + Attribute("H", Fixed(c->H)) + " " + Attribute("HeatFLux", Fixed(c->HeatFLux)) + " " +
         Attribute("Temperature", Fixed(c->Temperature)) + " " + Attribute("RGBColor", c->RGBColor) + eol;
    t += "\t\t" + Attribute("Tr", Fixed(c->Tr)) + " " + Attribute("Hr", Fixed(c->Hr)) + " " +
         Attribute("Ei", Fixed(c->Ei)) + " " + Attribute("Viewfactor", Fixed(c->Viewfactor)) + " " +
         Attribute("RadiationModel", std::to_string(c->RadiationModel)) + eol;
    t += "\t\t" + Attribute("ConvectionFlag", flag(c->ConvectionFlag)) + " " +
         Attribute("FluxFlag", flag(c->FluxFlag)) + " " + Attribute("RadiationFlag", flag(c->RadiationFlag)) + " " +
         Attribute("ConstantTemperatureFlag", flag(c->ConstantTemperatureFlag)) + " " +
         Attribute("EmisModifier", Fixed(c->EmisModifier)) + " />" + eol;
  }
  t += "</BoundaryConditions>" + eol;

  const auto point = [&](int index, const KaldeModelPoint& q) {
    return "\t\t<Point " + Attribute("index", std::to_string(index)) + " " + Attribute("x", Fixed(q.x)) + " " +
           Attribute("y", Fixed(q.y)) + " />" + eol;
  };
  t += "<Polygons>" + eol;
  int lastID = 0;
  for (const KaldeModelPolygon& p : model) {
    t += "\t<Polygon " + Attribute("ID", std::to_string(p.ID)) + " " + Attribute("Material", p.Material.Name) + " " +
         Attribute("NSides", std::to_string(p.Points.size())) + " " +
         Attribute("Type", std::to_string(p.Material.Type)) + " units=\"mm\">" + eol;
    for (std::size_t i = 0; i < p.Points.size(); ++i) t += point(static_cast<int>(i), p.Points[i]);
    t += "\t</Polygon>" + eol;
    lastID = p.ID;
  }
  t += "</Polygons>" + eol;

  t += "<Boundaries>" + eol;
  // Segment IDs carry on from the last polygon's ID, so that polygon must have the highest one. A
  // cell in cell ends at 17 and its segments get 18 to 45; a single cell's get 2 to 13.
  int id = lastID;
  for (const KaldeModelPolygon& p : model)
    for (const KaldeBoundarySegment& s : p.Segments) {
      t += "\t<BCPolygon " + Attribute("ID", std::to_string(++id)) + " " + Attribute("BC", s.Condition.Name) +
           " units=\"mm\" " + Attribute("PolygonID", std::to_string(p.ID)) + " " +
           Attribute("EnclosureID", std::to_string(p.Enclosure)) + " " + Attribute("UFactorTag", s.UFactorTag) +
           " " + Attribute("Emissivity", Fixed(s.Emissivity)) + ">" + eol;
      // A cavity's segments run the other way round.
      if (p.Material.Cavity)
        t += point(0, s.To) + point(1, s.From);
      else
        t += point(0, s.From) + point(1, s.To);
      t += "\t</BCPolygon>" + eol;
    }
  t += "</Boundaries>" + eol;
  t += "</KALDE-XML>" + eol;
  return t;
}

int writeKLDXTemplate(KaldeModel model, const std::string& path) {
  try {
    const KaldeModel consumed = std::move(model);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[64] = {};
    asctime_r(&local, date);
    // asctime_r ends its text with a line feed after 24 characters, which is cut off here. The
    // text is complete before the file is opened, so a failure in building it leaves a former file
    // untouched.
    const std::string text = KLDXTemplateText(consumed, std::string(date, 24));
    // Only a regular file (or none) is written: never a device or a pipe.
    if (!OutputFileProblem(path).empty()) return -1;
    // Binary mode writes the CR LF line ends exactly as they stand in the text.
    std::ofstream out(OutputFileTarget(path), std::ios::binary | std::ios::trunc);
    if (!out) return -1;
    out << text;
    // Closed before the stream is tested, so that an error in writing out the buffer also gives
    // -1.
    out.close();
    return out ? 0 : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace fenrik::shading
