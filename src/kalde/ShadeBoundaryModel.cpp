// Reading the KALDE XML model of a cellular shade. The file is parsed whole (bounded in size),
// then read along the few element paths it has; every fault of the input ends the read with
// a message that names the file and, for malformed content, its line.
#include "kalde/ShadeBoundaryModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>

#include "base/LibraryFileCheck.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Preferences.h"
#include "base/xml/XmlDocumentWrapper.h"

namespace {

// Coordinates beyond this (mm) cannot be a shade cell and would not fit the segment's floats.
constexpr double kMaxCoordinateMm = 1e9;

// Reads one model from text already in memory. Read parses it, loads the materials and then builds
// the segments, which find their material by name, so the materials must come first. A fault met
// on the way is shown by Fail and ends the read through an exception that Read turns into -1. The
// material tables grow as they are read, so a reader serves for one file.
class KldxReader {
 public:
  // Keeps references to both strings, not copies; they must outlive the reader.
  KldxReader(const std::string& text, const std::string& name) : text_(text), name_(name) {}

  int Read(ShadeBoundaryModel& model);

 private:
  // Carries nothing, because Fail has shown the message before throwing it. Read catches it, so
  // the callers do not show a second one.
  struct Failure {};

  int LineOf(const XmlNode& node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0 || static_cast<std::size_t>(offset) > text_.size()) return 0;
    return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + offset, '\n'));
  }
  // Shows the message for the node's line and ends the read.
  [[noreturn]] void Fail(const XmlNode& node, const std::string& what) const {
    const int line = LineOf(node);
    ShowMessage("Error in the KLDX file " + name_ + (line > 0 ? ", line " + std::to_string(line) : std::string()) +
                    ": " + what + ".",
                "KLDX file");
    throw Failure{};
  }
  static std::string Attribute(const XmlNode& node, const char* attribute) {
    return CXmlNodeWrapper(node).GetAttributeValue(attribute);
  }
  static std::string Trimmed(std::string s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
  }
  // A decimal integer attribute; 0 when missing or empty.
  std::int32_t Integer(const XmlNode& node, const char* attribute) const {
    const std::string s = Trimmed(Attribute(node, attribute));
    if (s.empty()) return 0;
    std::int32_t v = 0;
    // std::from_chars accepts neither a leading plus nor leading blanks, so the text is trimmed
    // and the plus stepped over first.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    // The whole text must be used up: "12" passes, while "12.5" and "12 mm" stop early and fail. A
    // value too large for 32 bits fails through ec.
    if (ec != std::errc() || end != s.data() + s.size())
      Fail(node, std::string(attribute) + " \"" + s + "\" is not a whole number");
    return v;
  }
  // A number attribute: none when missing or empty, a failure when it is no finite number.
  std::optional<double> Number(const XmlNode& node, const char* attribute) const {
    const std::string s = Trimmed(Attribute(node, attribute));
    if (s.empty()) return std::nullopt;
    double v = 0;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    // std::from_chars also reads "inf" and "nan" as numbers, so finiteness needs its own test.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
      Fail(node, std::string(attribute) + " \"" + s + "\" is not a number");
    return v;
  }
  // For attributes where a missing value must not turn quietly into a default.
  double RequiredNumber(const XmlNode& node, const char* attribute) const {
    const std::optional<double> v = Number(node, attribute);
    if (!v) Fail(node, std::string("the attribute ") + attribute + " is missing");
    return *v;
  }
  // Index of one of two exact words.
  int Word(const XmlNode& node, const char* attribute, const char* word0, const char* word1) const {
    // The word is neither trimmed nor folded in case, so "front" does not match "Front".
    const std::string s = Attribute(node, attribute);
    if (s == word0) return 0;
    if (s == word1) return 1;
    Fail(node, std::string(attribute) + " \"" + s + "\" is neither " + word0 + " nor " + word1);
  }
  // Equal only when both texts end together, so "Backs" does not match "Back". The cast to
  // unsigned char is needed because std::tolower is undefined for negative values other than EOF.
  static bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && b[i] == '\0';
  }

  void ReadMaterials(const XmlNode& root);
  bool ReadSegment(const XmlNode& polygon, ShadeBoundarySegment& segment);

  const std::string& text_;
  const std::string& name_;
  std::vector<CMaterialData> materials_;
  std::unordered_map<std::string, std::size_t> byName_;
  // Which of the numbers each material's file entry gave.
  std::vector<bool> hasTir_, hasFront_, hasBack_;
};

// Fills materials_, byName_ and the three flag lists in step, so one index fits them all. A file
// without a Materials element gives an empty loop and no message here; a segment that names a
// material then fails its lookup.
void KldxReader::ReadMaterials(const XmlNode& root) {
  for (const XmlNode& m : root.child("Materials").children("Material")) {
    if (materials_.size() >= kMaxKldxMaterials)
      Fail(m, "the file holds more than " + std::to_string(kMaxKldxMaterials) + " materials");
    CMaterialData data;
    data.name = Attribute(m, "Name");
    data.type = Integer(m, "Type");
    // Kept as optionals so that a missing number can be told from a zero. The limits on Tir keep
    // the value within the range of a float before it is narrowed.
    const std::optional<double> tir = Number(m, "Tir");
    const std::optional<double> front = Number(m, "EmissivityFront");
    const std::optional<double> back = Number(m, "EmissivityBack");
    // The transmittance is single precision in the model.
    data.tir = static_cast<double>(static_cast<float>(std::clamp(tir.value_or(0.0), -1e30, 1e30)));
    // A missing emissivity is stored as 0, and the flag lists below record that it was missing.
    // ReadSegment checks the flag before it uses the number.
    data.emissivity[0] = front.value_or(0.0);
    data.emissivity[1] = back.value_or(0.0);
    for (const XmlNode& p : m.children("Property")) {
      // These three become the array indices: side 0 is front, range 0 visible and 1 solar,
      // specularity 0 direct and 1 diffuse. A second Property with the same three words overwrites
      // the first.
      const int side = Word(p, "Side", "Front", "Back");
      const int range = Word(p, "Range", "Visible", "Solar");
      const int specularity = Word(p, "Specularity", "Direct", "Diffuse");
      data.T[side][range][specularity] = RequiredNumber(p, "T");
      data.R[side][range][specularity] = RequiredNumber(p, "R");
      // Both flags are set only after both numbers have been read, as RequiredNumber leaves by
      // exception when one is missing.
      data.hasT[side][range][specularity] = data.hasR[side][range][specularity] = true;
    }
    // This has to come before the move below, which takes the name out of data. The current size
    // is the index the material is about to get. For a repeated name emplace keeps the first
    // entry.
    byName_.emplace(data.name, materials_.size());
    materials_.push_back(std::move(data));
    hasTir_.push_back(tir.has_value());
    hasFront_.push_back(front.has_value());
    hasBack_.push_back(back.has_value());
  }
}

// Fills the segment of one BCPolygon; false when its material information is missing.
bool KldxReader::ReadSegment(const XmlNode& polygon, ShadeBoundarySegment& segment) {
  // There are two ways to fail: false for missing or unknown material details, where the caller
  // shows the message, and Fail for the other faults, which does not come back.
  const std::string id = Attribute(polygon, "ID");
  const std::string illuminated = Attribute(polygon, "IlluminatedSurface");
  const std::string side = Attribute(polygon, "MaterialSide");
  // Set before the first return, because the caller prints this id when the result is false.
  segment.id = segment.id2 = Integer(polygon, "ID");
  const auto found = byName_.find(Attribute(polygon, "MaterialName"));
  if (id.empty() || illuminated.empty() || side.empty() || found == byName_.end()) return false;
  const std::size_t index = found->second;
  const CMaterialData& m = materials_[index];
  // Whatever is not "Back", in upper or lower case, counts as the front.
  const int s = EqualsNoCase(side, "Back") ? 1 : 0;
  segment.front = s == 0 ? 1 : 0;
  segment.illuminated = EqualsNoCase(illuminated, "True") ? 1 : 0;
  // The two emissivities read next are checked to be numbers and then dropped; the values used
  // come from the material.
  segment.polygonID = Integer(polygon, "PolygonID");
  (void)Number(polygon, "EmissivityFront");
  (void)Number(polygon, "EmissivityBack");

  // Only the side facing this segment has to be complete. A material without data for its other
  // side is accepted as long as no segment uses that side.
  for (int range = 0; range < 2; ++range)
    for (int spec = 0; spec < 2; ++spec)
      if (!m.hasT[s][range][spec] || !m.hasR[s][range][spec])
        Fail(polygon, "the material \"" + m.name + "\" of BCPolygon ID = " + id + " has no " +
                          (range == 0 ? "visible " : "solar ") + (spec == 0 ? "direct " : "diffuse ") +
                          (s == 0 ? "front" : "back") + " transmittance and reflectance");
  if (!hasTir_[index])
    Fail(polygon, "the material \"" + m.name + "\" of BCPolygon ID = " + id + " has no Tir");
  if (!(s == 0 ? hasFront_[index] : hasBack_[index]))
    Fail(polygon, "the material \"" + m.name + "\" of BCPolygon ID = " + id + " has no " +
                      (s == 0 ? "EmissivityFront" : "EmissivityBack"));
  // Range 1 is solar and range 0 visible. The arguments go in as direct and diffuse transmittance,
  // then direct and diffuse reflectance.
  OpticalRecord(m.T[s][1][0], m.T[s][1][1], m.R[s][1][0], m.R[s][1][1], segment.solar);
  OpticalRecord(m.T[s][0][0], m.T[s][0][1], m.R[s][0][0], m.R[s][0][1], segment.visible);
  // Infrared is taken as wholly diffuse, and what is neither transmitted nor emitted counts as
  // reflected. Tir 0.1 and emissivity 0.8 leave a reflectance of 0.1.
  OpticalRecord(0, m.tir, 0, 1 - m.tir - m.emissivity[s], segment.infrared);

  bool placed[2] = {false, false};
  int points = 0;
  for (const XmlNode& p : polygon.children("Point")) {
    // Points after the second are passed over without being checked.
    if (points == 2) break;
    ++points;
    const std::int32_t at = Integer(p, "index");
    // The index goes straight into arrays of two, so other values must be stopped here.
    if (at != 0 && at != 1) Fail(p, "Point index " + std::to_string(at) + " is neither 0 nor 1");
    if (placed[at]) Fail(p, "BCPolygon ID = " + id + " has two points of index " + std::to_string(at));
    // Two points with different indices, each 0 or 1, fill both ends of the segment, so no end
    // stays unset once the count below is met.
    placed[at] = true;
    // A missing coordinate counts as 0, while one that is present but no number ends the read.
    const double x = Number(p, "x").value_or(0.0);
    const double y = Number(p, "y").value_or(0.0);
    if (std::fabs(x) > kMaxCoordinateMm || std::fabs(y) > kMaxCoordinateMm)
      Fail(p, "the point lies beyond " + std::to_string(static_cast<long long>(kMaxCoordinateMm)) + " mm");
    // From millimetres to metres: 25 mm is stored as 0.025.
    segment.x[at] = static_cast<float>(x * 0.001);
    segment.y[at] = static_cast<float>(y * 0.001);
  }
  if (points < 2) Fail(polygon, "BCPolygon ID = " + id + " has fewer than two points");
  return true;
}

// Returns 0 on success and -1 after a message. The segments are appended to the model and the
// final shift moves all it holds, so it should start empty. After a failure it may keep the
// segments read so far.
int KldxReader::Read(ShadeBoundaryModel& model) {
  // Read for the cellular-shade settings' sake: a missing key gets its default written.
  // (Stored as text: the generation reads and checks it.)
  (void)RunningProgram().m_IniFile.GetString(kSettingsSection, "NumberOfStackedHoneycombCells", "10");

  auto document = std::make_unique<XmlDocument>();
  const pugi::xml_parse_result parsed = document->load_buffer(text_.data(), text_.size());
  if (!parsed) {
    // The offset is held within the text so that the count of line breaks cannot run past its end.
    const std::size_t offset = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)), text_.size());
    const int line = 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + offset, '\n'));
    ShowMessage("The KLDX file " + name_ + " is not readable XML: " + parsed.description() + " at line " +
                    std::to_string(line) + ".",
                "KLDX file");
    return -1;
  }
  CXmlDocumentWrapper wrapper(std::move(document));
  const XmlNode root = wrapper.GetDocumentElement();
  const XmlNode version = root.child("FileVersion");
  // The version must be exactly 1 apart from blanks around it; "1.0" or a missing element is
  // refused with the same message as a wrong root.
  if (std::string(root.name()) != "KALDE-XML" || !version || Trimmed(version.child_value()) != "1") {
    ShowMessage("KLDX File is created with older version of KALDE.\nPlease open KLD file in KALDE and save model.",
                "Incompatible versions.");
    return -1;
  }

  // From here on the helpers may call Fail, and each such exception ends in the handler below.
  try {
    ReadMaterials(root);

    bool inside = false, outside = false;
    for (const XmlNode& c : root.child("BoundaryConditions").children("BoundaryCondition")) {
      const std::string name = Attribute(c, "Name");
      // The two names may come in any order and more than once. They are compared exactly,
      // including case.
      inside = inside || name == "ShadeInE";
      outside = outside || name == "ShadeOutE";
    }
    if (!inside || !outside) {
      ShowMessage(
          "KLDX file boundary conditions are not correctly assigned.\nIn order to perform correct simulation, model "
          "must have at least one boundary condition with name ShadeInE and one boundary condition with name "
          "ShadeOutE.",
          "KLDX Boundary Conditions");
      return -1;
    }

    const XmlNode boundaries = root.child("Boundaries");
    // A file without a Boundaries element succeeds with no segments and leaves the extent
    // untouched. One whose Boundaries element is empty goes on and ends with the message about the
    // illuminated surface.
    if (!boundaries) return 0;
    // The limits start the wrong way round, so the first value replaces both. If none comes, the
    // greatest stays below the least, which is tested after the loop.
    double leastX = HUGE_VAL, greatestX = -HUGE_VAL, leastY = HUGE_VAL, greatestY = -HUGE_VAL;
    for (const XmlNode& polygon : boundaries.children("BCPolygon")) {
      // Tested before the next polygon is read, so a file with exactly the permitted number still
      // passes.
      if (model.segments.size() >= kMaxKldxSegments)
        Fail(polygon, "the file holds more than " + std::to_string(kMaxKldxSegments) + " boundary segments");
      ShadeBoundarySegment segment;
      if (!ReadSegment(polygon, segment)) {
        char text[96];
        std::snprintf(text, sizeof text, "Error: required material information was not found for BCPolygon ID = %d.",
                      segment.id);
        ShowMessage(text);
        return -1;
      }
      // The x limits take in all segments, the y limits only the illuminated ones.
      for (int k = 0; k < 2; ++k) {
        leastX = std::min(leastX, static_cast<double>(segment.x[k]));
        greatestX = std::max(greatestX, static_cast<double>(segment.x[k]));
        if (segment.illuminated) {
          leastY = std::min(leastY, static_cast<double>(segment.y[k]));
          greatestY = std::max(greatestY, static_cast<double>(segment.y[k]));
        }
      }
      model.segments.push_back(segment);
    }
    int result = 0;
    const bool noPoint = greatestX < leastX, noIlluminated = greatestY < leastY;
    if (noPoint || noIlluminated) {
      ShowMessage("Error: IlluminatedSurface was not set correctly in the file (" + name_ + ").");
      // The result is noted but the work goes on, so the extent and the shift below are still
      // carried out before -1 is returned.
      result = -1;
    }
    // The extent holds the coordinates as read, before the shift. The x limits are stored twice,
    // at 0 and 1 and again at 4 and 5.
    model.extent[0] = model.extent[4] = leastX;
    model.extent[1] = model.extent[5] = greatestX;
    model.extent[2] = leastY;
    model.extent[3] = greatestY;
    // A side without its points keeps its coordinates.
    const double dx = noPoint ? 0.0 : greatestX, dy = noIlluminated ? 0.0 : leastY;
    // Moves the greatest x and the lowest illuminated y to 0. With x from 0.01 to 0.05 the
    // segments end up between -0.04 and 0. Segments that are not illuminated may get a negative y.
    for (ShadeBoundarySegment& s : model.segments)
      for (int k = 0; k < 2; ++k) {
        s.x[k] = static_cast<float>(s.x[k] - dx);
        s.y[k] = static_cast<float>(s.y[k] - dy);
      }
    return result;
  } catch (const Failure&) {
    // The message is already on screen, so the result is all that is left to hand back.
    return -1;
  }
}

}  // namespace

// Packs four optical values into seven. With a = 0.1, b = 0.3, c = 0.2 and d = 0.2 the sum is 0.6,
// f is 0.4 / 0.6 = 0.667 and g is 0.2 / (0.333 x 0.8) = 0.75. The last entry, the share of a in a
// + b, is 0.25.
void OpticalRecord(double a, double b, double c, double d, double out[7]) {
  const double sum = a + b + d;
  // The special cases here and in the next line stand in where a divisor would be zero: no sum at
  // all, c equal to 1, or f equal to 1 because d is 0.
  const double f = sum == 0 ? 0.0 : (a + b) / sum;
  const double g = (c == 1 || f == 1) ? 0.0 : d / ((1 - f) * (1 - c));
  out[0] = out[1] = out[2] = g;
  out[3] = c;
  out[4] = 0;
  out[5] = f;
  out[6] = a + b == 0 ? 0.0 : a / (a + b);
}

// Can be called directly with text from elsewhere, so it checks the size itself. Exceptions do not
// leave it: each becomes a message and -1.
int readKLDXtext(const std::string& text, const std::string& name, ShadeBoundaryModel& model) {
  try {
    // The shift by 20 turns bytes into megabytes for the message.
    if (text.size() > kMaxKldxFileBytes) {
      ShowMessage("The KLDX file " + name + " is larger than " + std::to_string(kMaxKldxFileBytes >> 20) +
                      " MB and is not read.",
                  "KLDX file");
      return -1;
    }
    return KldxReader(text, name).Read(model);
  } catch (const std::exception& e) {
    // Reached for errors from the libraries, such as running out of memory. Faults in the file's
    // content have been handled inside Read by then.
    ShowMessage("Unable to read the KLDX file " + name + ": " + e.what(), "KLDX file");
  } catch (...) {
    ShowMessage("Unable to read the KLDX file " + name + ".", "KLDX file");
  }
  return -1;
}

int readKLDXfile(const std::string& path, ShadeBoundaryModel& model) {
  try {
    // An empty text means no problem was found. The check comes before the file is opened.
    if (const std::string problem = LibraryFileProblem(path); !problem.empty()) {
      ShowMessage("Unable to open the KLDX file " + path + ": " + problem, "KLDX file");
      return -1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      ShowMessage("Unable to open the KLDX file " + path + ".", "KLDX file");
      return -1;
    }
    // The size is taken from the end position before memory is set aside, so an oversized file is
    // refused without being loaded.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg returns -1, and the test for a negative size catches it before the cast to
    // unsigned.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxKldxFileBytes) {
      ShowMessage("The KLDX file " + path + " is larger than " + std::to_string(kMaxKldxFileBytes >> 20) +
                      " MB and is not read.",
                  "KLDX file");
      return -1;
    }
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), size);
    // A short read, for instance when the file shrank after it was measured, would leave zero
    // bytes at the end of the text.
    if (in.gcount() != size) {
      ShowMessage("Unable to read the KLDX file " + path + ".", "KLDX file");
      return -1;
    }
    // The path serves as the name in the messages of the reader.
    return readKLDXtext(text, path, model);
  } catch (const std::exception& e) {
    ShowMessage("Unable to read the KLDX file " + path + ": " + e.what(), "KLDX file");
  } catch (...) {
    ShowMessage("Unable to read the KLDX file " + path + ".", "KLDX file");
  }
  return -1;
}
