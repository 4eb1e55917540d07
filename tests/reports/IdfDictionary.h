/*
 * Turns a parsed IDF file into plain messages, one for each problem found, and an empty list when
 * there is none. CheckIdfFile starts from the parser's own errors, then takes each object through
 * CheckObject, which finds its ClassDef with FindClass and tests the values one by one, and after
 * that applies the rules that span several fields or objects. The table is built once and shared
 * by every lookup. Two numberings meet here: ClassDef::fields starts after the class name, while
 * IdfObject::fields holds the class name at 0, so table field i is object field i + 1.
 */
#pragma once
// The object classes the IDF exports write, as the public EnergyPlus data dictionary defines
// them: each field's name, whether it is required, its kind (text, number, integer or one of a
// list of keys) and its limits, and for the classes that grow by groups of fields the size of a
// group. CheckIdfFile checks every object of a file against the table and that every name an
// object refers to is an object of the same file.
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "IdfReader.h"

namespace idftest {

// Text values are not tested beyond being present when required. Number and Integer values go
// through the limits, and Choice values are compared with the keys, ignoring case.
enum class FieldKind { Text, Number, Integer, Choice };

// The helpers below fill this struct by position, so the order of the members is part of their
// contract: a member added or moved in the middle shifts every value after it. The defaults
// describe an optional text without limits.
struct FieldDef {
  const char* name;
  FieldKind kind = FieldKind::Text;
  bool required = false;
  double min = -std::numeric_limits<double>::infinity();
  // When set, a value equal to min is refused as well: with min 0 a thickness of 0 fails and 0.001
  // passes. maxExclusive does the same at the upper end.
  bool minExclusive = false;
  double max = std::numeric_limits<double>::infinity();
  bool maxExclusive = false;
  // Read for Choice fields. With an empty list no value matches, so such a field passes only when
  // it is left blank.
  std::vector<std::string> keys;
};

struct ClassDef {
  const char* name;
  std::vector<FieldDef> fields;  // after the class name
  // 0 means a fixed list of fields, where more values than fields is an error. Otherwise it must
  // not exceed fields.size(), because CheckObject subtracts it from that size in unsigned
  // arithmetic.
  std::size_t extensibleGroup = 0;  // the last this many fields repeat
};

inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline FieldDef Text(const char* n, bool required = false) { return {n, FieldKind::Text, required}; }
// The lower limit and whether it is excluded must be given, while the upper end is open unless
// stated. Num("Thickness", true, 0, true) is a required value above 0 with no upper limit.
inline FieldDef Num(const char* n, bool required, double min, bool minExclusive, double max = kInf,
                    bool maxExclusive = false) {
  return {n, FieldKind::Number, required, min, minExclusive, max, maxExclusive, {}};
}
// Both limits are included, so Int(n, true, 1, 4) accepts 1, 2, 3 and 4.
inline FieldDef Int(const char* n, bool required, double min, double max = kInf) {
  return {n, FieldKind::Integer, required, min, false, max, false, {}};
}
inline FieldDef AnyNum(const char* n) { return {n, FieldKind::Number}; }
inline FieldDef Choice(const char* n, bool required, std::vector<std::string> keys) {
  return {n, FieldKind::Choice, required, -kInf, false, kInf, false, std::move(keys)};
}
// Optional, from 0 to 1 with both ends allowed. Fields that exclude an end, such as the glazing
// emissivities, are spelled out with Num instead.
inline FieldDef Fraction(const char* n) { return Num(n, false, 0, false, 1); }

// The static local is filled on the first call and never changed afterwards, so references and
// pointers into it, such as those FindClass returns, stay valid for later calls. The order of the
// fields inside a class is the order of the values in the file; CheckIdfFile also uses fixed
// positions, so a field inserted here must be followed there.
inline const std::vector<ClassDef>& Dictionary() {
  static const std::vector<ClassDef> classes = [] {
    std::vector<ClassDef> c;
    c.push_back({"WindowMaterial:Glazing",
                 {Text("Name", true),
                  Choice("Optical Data Type", true, {"SpectralAverage", "Spectral", "BSDF", "SpectralAndAngle"}),
                  Text("Window Glass Spectral Data Set Name"), Num("Thickness", true, 0, true),
                  Fraction("Solar Transmittance at Normal Incidence"),
                  Fraction("Front Side Solar Reflectance at Normal Incidence"),
                  Fraction("Back Side Solar Reflectance at Normal Incidence"),
                  Fraction("Visible Transmittance at Normal Incidence"),
                  Fraction("Front Side Visible Reflectance at Normal Incidence"),
                  Fraction("Back Side Visible Reflectance at Normal Incidence"),
                  Num("Infrared Transmittance at Normal Incidence", false, 0, false, 1, true),
                  Num("Front Side Infrared Hemispherical Emissivity", false, 0, true, 1, true),
                  Num("Back Side Infrared Hemispherical Emissivity", false, 0, true, 1, true),
                  Num("Conductivity", false, 0, true), Num("Dirt Correction Factor for Solar and Visible Transmittance", false, 0, true, 1),
                  Choice("Solar Diffusing", false, {"No", "Yes"}), Num("Young's modulus", false, 0, true),
                  Num("Poisson's ratio", false, 0, true, 1, true),
                  Text("Window Glass Spectral and Incident Angle Transmittance Data Set Table Name"),
                  Text("Window Glass Spectral and Incident Angle Front Reflectance Data Set Table Name"),
                  Text("Window Glass Spectral and Incident Angle Back Reflectance Data Set Table Name")}});
    // Fourteen fields, which with the class name make the 15 entries CheckIdfFile expects of a
    // custom gas. The coefficients are optional here because the named gases do without them.
    c.push_back({"WindowMaterial:Gas",
                 {Text("Name", true), Choice("Gas Type", true, {"Air", "Argon", "Krypton", "Xenon", "Custom"}),
                  Num("Thickness", true, 0, true), AnyNum("Conductivity Coefficient A"), AnyNum("Conductivity Coefficient B"),
                  AnyNum("Conductivity Coefficient C"), Num("Viscosity Coefficient A", false, 0, true),
                  AnyNum("Viscosity Coefficient B"), AnyNum("Viscosity Coefficient C"),
                  Num("Specific Heat Coefficient A", false, 0, true), AnyNum("Specific Heat Coefficient B"),
                  AnyNum("Specific Heat Coefficient C"), Num("Molecular Weight", false, 20, false, 200),
                  Num("Specific Heat Ratio", false, 1, true)}});
    // The three leading fields are followed by four pairs of gas type and fraction, added in the
    // loop. How many pairs an object must really hold depends on its own gas count, which
    // CheckIdfFile compares.
    ClassDef mixture{"WindowMaterial:GasMixture",
                     {Text("Name", true), Num("Thickness", true, 0, true), Int("Number of Gases in Mixture", true, 1, 4)}};
    for (int g = 1; g <= 4; ++g) {
      static const char* const types[] = {"Gas 1 Type", "Gas 2 Type", "Gas 3 Type", "Gas 4 Type"};
      static const char* const fractions[] = {"Gas 1 Fraction", "Gas 2 Fraction", "Gas 3 Fraction", "Gas 4 Fraction"};
      // The first two pairs are required and pairs 3 and 4 optional. A fraction must be above 0
      // and may be 1.
      mixture.fields.push_back(Choice(types[g - 1], g <= 2, {"Air", "Argon", "Krypton", "Xenon"}));
      mixture.fields.push_back(Num(fractions[g - 1], g <= 2, 0, true, 1));
    }
    c.push_back(mixture);
    // One required layer and nine optional ones make 11 fields with the name, so a construction
    // with an eleventh layer is reported as having too many fields.
    ClassDef construction{"Construction", {Text("Name", true), Text("Outside Layer", true)}};
    static const char* const layerNames[] = {"Layer 2", "Layer 3", "Layer 4", "Layer 5", "Layer 6",
                                             "Layer 7", "Layer 8", "Layer 9", "Layer 10"};
    for (const char* n : layerNames) construction.fields.push_back(Text(n));
    c.push_back(construction);
    // The name stands once and the other four fields repeat for each wavelength, so a data set of
    // two wavelengths has 1 + 2 * 4 = 9 values.
    c.push_back({"MaterialProperty:GlazingSpectralData",
                 {Text("Name", true), Num("Wavelength", true, 0, true), Fraction("Transmittance"),
                  Fraction("Front Reflectance"), Fraction("Back Reflectance")},
                 4});
    // Shared limits for the widths and projections of frame and divider: optional, 0 to 0.5 with
    // both ends allowed.
    const auto depth = [](const char* n) { return Num(n, false, 0, false, 0.5); };
    // The two emissivities differ at the top: the frame's may be exactly 1, the divider's must
    // stay below it.
    c.push_back({"WindowProperty:FrameAndDivider",
                 {Text("Name", true), depth("Frame Width"), depth("Frame Outside Projection"),
                  depth("Frame Inside Projection"), Num("Frame Conductance", false, 0, false),
                  Num("Ratio of Frame-Edge Glass Conductance to Center-Of-Glass Conductance", false, 0, true, 4),
                  Fraction("Frame Solar Absorptance"), Fraction("Frame Visible Absorptance"),
                  Num("Frame Thermal Hemispherical Emissivity", false, 0, true, 1),
                  Choice("Divider Type", false, {"DividedLite", "Suspended"}), depth("Divider Width"),
                  Int("Number of Horizontal Dividers", false, 0), Int("Number of Vertical Dividers", false, 0),
                  depth("Divider Outside Projection"), depth("Divider Inside Projection"),
                  Num("Divider Conductance", false, 0, false),
                  Num("Ratio of Divider-Edge Glass Conductance to Center-Of-Glass Conductance", false, 0, true, 4),
                  Fraction("Divider Solar Absorptance"), Fraction("Divider Visible Absorptance"),
                  Num("Divider Thermal Hemispherical Emissivity", false, 0, true, 1, true),
                  Fraction("Outside Reveal Solar Absorptance"), Num("Inside Sill Depth", false, 0, false, 2),
                  Fraction("Inside Sill Solar Absorptance"), Num("Inside Reveal Depth", false, 0, false, 2),
                  Fraction("Inside Reveal Solar Absorptance"),
                  Choice("NFRC Product Type for Assembly Calculations", false, {})}});
    c.push_back({"WindowMaterial:ComplexShade",
                 {Text("Name", true),
                  Choice("Layer Type", false,
                         {"OtherShadingType", "VenetianHorizontal", "VenetianVertical", "Woven", "Perforated", "BSDF"}),
                  Num("Thickness", false, 0, true), Num("Conductivity", false, 0, true), Fraction("IR Transmittance"),
                  Fraction("Front Emissivity"), Fraction("Back Emissivity"), Fraction("Top Opening Multiplier"),
                  Fraction("Bottom Opening Multiplier"), Fraction("Left Side Opening Multiplier"),
                  Fraction("Right Side Opening Multiplier"), Fraction("Front Opening Multiplier"),
                  Num("Slat Width", false, 0, true), Num("Slat Spacing", false, 0, true), Num("Slat Thickness", false, 0, true),
                  Num("Slat Angle", false, -90, false, 90), Num("Slat Conductivity", false, 0, true),
                  Num("Slat Curve", false, 0, false)}});
    c.push_back({"WindowThermalModel:Params",
                 {Text("Name", true), Choice("Standard", false, {"ISO15099", "EN673Declared", "EN673Design"}),
                  Choice("Thermal Model", false,
                         {"ISO15099", "ScaledCavityWidth", "ConvectiveScalarModel_NoSDThickness",
                          "ConvectiveScalarModel_WithSDThickness"}),
                  Num("SDScalar", false, 0, false, 1),
                  Choice("Deflection Model", false, {"NoDeflection", "TemperatureAndPressureInput", "MeasuredDeflection"}),
                  Num("Vacuum Pressure Limit", false, 0, true), Num("Initial temperature", false, 0, true),
                  Num("Initial pressure", false, 0, true)}});
    // CheckIdfFile looks up the gas, deflection state and support pillar at object positions 3, 5
    // and 6, which follow from this order.
    c.push_back({"WindowMaterial:Gap",
                 {Text("Name", true), Num("Thickness", true, 0, true), Text("Gas (or Gas Mixture)", true),
                  Num("Pressure", false, 0, false), Text("Deflection State"), Text("Support Pillar")}});
    c.push_back({"WindowGap:SupportPillar", {Text("Name", true), Num("Spacing", false, 0, true), Num("Radius", false, 0, true)}});
    c.push_back({"WindowGap:DeflectionState", {Text("Name", true), Num("Deflected Thickness", false, 0, false)}});
    // A group of one field lets any number of values follow the two sizes, and the group check in
    // CheckObject cannot fail for it. Whether the count fits rows by columns is left to
    // CheckIdfFile.
    c.push_back({"Matrix:TwoDimension",
                 {Text("Name", true), Int("Number of Rows", true, 1), Int("Number of Columns", true, 1), AnyNum("Value")},
                 1});
    // These twelve fields describe the state and its outside layer. The layer name stands at
    // object position 10, from which CheckIdfFile counts in steps of six.
    ClassDef cfs{"Construction:ComplexFenestrationState",
                 {Text("Name", true), Choice("Basis Type", false, {"VARNWindow", "UserDefined"}),
                  Choice("Basis Symmetry Type", false, {"Axisymmetric", "None"}), Text("Window Thermal Model", true),
                  Text("Basis Matrix Name", true), Text("Solar Optical Complex Front Transmittance Matrix Name", true),
                  Text("Solar Optical Complex Back Reflectance Matrix Name", true),
                  Text("Visible Optical Complex Front Transmittance Matrix Name", true),
                  Text("Visible Optical Complex Back Transmittance Matrix Name", true), Text("Outside Layer Name", true),
                  Text("Outside Layer Directional Front Absoptance Matrix Name", true),
                  Text("Outside Layer Directional Back Absoptance Matrix Name", true)}};
    // Each round adds a gap and the layer behind it, six optional fields for layers 2 to 5, which
    // brings the class to 12 + 4 * 6 = 36 fields. This is a fixed limit rather than an extensible
    // group. The names are the same in each round, so the field number in a message tells the
    // layers apart.
    for (int l = 2; l <= 5; ++l) {
      for (const char* f : {"Gap Name", "CFS Gap Directional Front Absoptance Matrix Name",
                            "CFS Gap Directional Back Absoptance Matrix Name", "Layer Name",
                            "Layer Directional Front Absoptance Matrix Name", "Layer Directional Back Absoptance Matrix Name"})
        cfs.fields.push_back(Text(f));
    }
    c.push_back(cfs);
    return c;
  }();
  return classes;
}

// Compares without regard to case and returns null for a class that is not in the table, which the
// caller must test before use.
inline const ClassDef* FindClass(const std::string& name) {
  for (const ClassDef& c : Dictionary())
    if (IdfFile::Lower(c.name) == IdfFile::Lower(name)) return &c;
  return nullptr;
}

// The problems of one object against its class: an unknown class, too many fields, a missing
// required field, a field that is not a number, out of its limits or not one of its keys.
inline std::vector<std::string> CheckObject(const IdfObject& o) {
  std::vector<std::string> errors;
  const ClassDef* c = FindClass(o.Class());
  // An object with nothing but its class has no entry 1, and Name() would throw on it, so the
  // message shows "?" instead.
  const std::string who = o.Class() + " " + (o.fields.size() > 1 ? o.Name() : std::string("?"));
  if (!c) return {who + ": a class the dictionary table does not hold"};
  // Leaves out the class name. The parser stores at least one entry for each object, so this does
  // not go below zero for parsed objects.
  const std::size_t values = o.fields.size() - 1;
  const std::size_t defined = c->fields.size();
  if (c->extensibleGroup == 0 && values > defined)
    errors.push_back(who + ": " + std::to_string(values) + " fields, the class has " + std::to_string(defined));
  // Spectral data has 5 defined fields and a group of 4, so 1 leading field: 9 values give (9 - 1)
  // % 4 = 0 and pass, 8 values give 3 and are reported. The first condition keeps the unsigned
  // subtraction from wrapping when even the leading fields are incomplete.
  if (c->extensibleGroup > 0 && values >= defined - c->extensibleGroup &&
      (values - (defined - c->extensibleGroup)) % c->extensibleGroup != 0)
    errors.push_back(who + ": " + std::to_string(values) + " fields do not end a group of " +
                     std::to_string(c->extensibleGroup));
  // Runs to the larger of the two counts: past the given values, so that required fields left off
  // the end are noticed, and past the defined ones, so that repeated groups are tested.
  for (std::size_t i = 0; i < std::max(values, defined); ++i) {
    std::size_t d = i;
    if (d >= defined) {
      if (c->extensibleGroup == 0) break;
      // Maps a value beyond the table back into the repeating group. For spectral data, i = 5
      // gives 1 + (5 - 1) % 4 = 1, the wavelength again, and i = 8 gives 4, the back reflectance.
      d = defined - c->extensibleGroup + (i - (defined - c->extensibleGroup)) % c->extensibleGroup;
    }
    const FieldDef& f = c->fields[d];
    const std::string value = i < values ? o.fields[i + 1] : std::string();
    const std::string field = who + " field " + std::to_string(i + 1) + " (" + f.name + ")";
    // A blank and a field left off the end are treated alike: an error when required, otherwise
    // accepted without further tests.
    if (value.empty()) {
      if (f.required && (i < values || i < defined)) errors.push_back(field + ": required, empty");
      continue;
    }
    if (f.kind == FieldKind::Text) continue;
    if (f.kind == FieldKind::Choice) {
      bool known = false;
      for (const std::string& k : f.keys) known = known || IdfFile::Lower(k) == IdfFile::Lower(value);
      if (!known) errors.push_back(field + ": \"" + value + "\" is not one of its keys");
      continue;
    }
    // Has to come before the conversion, since strtod alone would read "6mm" as 6 and hide the bad
    // text.
    if (!IsNumber(value)) {
      errors.push_back(field + ": \"" + value + "\" is not a number");
      continue;
    }
    const double v = std::strtod(value.c_str(), nullptr);
    // Judged by value and not by spelling, so 2.0 passes and 2.5 does not. The limits are still
    // tested afterwards, so one value can give two messages.
    if (f.kind == FieldKind::Integer && v != std::floor(v)) errors.push_back(field + ": " + value + " is not an integer");
    if (v < f.min || (f.minExclusive && v == f.min) || v > f.max || (f.maxExclusive && v == f.max))
      errors.push_back(field + ": " + value + " is out of its limits");
  }
  return errors;
}

// Every object against the table, and every name an object refers to defined in the same file:
// a construction's layers and gases, a spectral glass's data, a gap's gas, deflection state and
// pillar, a complex fenestration state's model, matrices, layers and gaps; a matrix holds as many
// values as its rows by its columns, a mixture's fractions add up to 1.
inline std::vector<std::string> CheckIdfFile(const IdfFile& f) {
  std::vector<std::string> errors = f.errors;
  // Takes a position in the object's own fields, class name included. Absent or blank fields are
  // passed over, since CheckObject already reports those that are required. The name is sought in
  // the whole file, so an object may refer to one that comes later.
  const auto refer = [&](const IdfObject& o, std::size_t i, const std::vector<std::string>& classes) {
    if (i >= o.fields.size() || o.fields[i].empty()) return;
    if (!f.HasName(classes, o.fields[i]))
      errors.push_back(o.Class() + " " + o.Name() + " refers to \"" + o.fields[i] + "\", which the file does not define");
  };
  for (const IdfObject& o : f.objects) {
    for (const std::string& e : CheckObject(o)) errors.push_back(e);
    const std::string cls = IdfFile::Lower(o.Class());
    if (cls == "construction") {
      // Positions 0 and 1 are the class and the construction's own name, so the layers begin at 2.
      for (std::size_t i = 2; i < o.fields.size(); ++i)
        refer(o, i, {"WindowMaterial:Glazing", "WindowMaterial:Gas", "WindowMaterial:GasMixture"});
    } else if (cls == "windowmaterial:glazing") {
      // Only the type Spectral needs a data set. A blank name gets its own message here because
      // the table marks that field as optional and refer ignores blanks.
      if (o.fields.size() > 2 && IdfFile::Lower(o.fields[2]) == "spectral") {
        if (o.fields.size() < 4 || o.fields[3].empty()) errors.push_back(o.Name() + ": spectral without its data set");
        refer(o, 3, {"MaterialProperty:GlazingSpectralData"});
      }
    } else if (cls == "windowmaterial:gas") {
      if (o.fields.size() > 2 && IdfFile::Lower(o.fields[2]) == "custom" && o.fields.size() != 15)
        errors.push_back(o.Name() + ": a custom gas without all of its coefficients");
    } else if (cls == "windowmaterial:gasmixture") {
      const std::size_t gases = o.fields.size() > 3 ? static_cast<std::size_t>(o.Number(3)) : 0;
      // Class, name, thickness and gas count make 4 entries and each gas adds 2, so a mixture of
      // two gases has 8.
      if (o.fields.size() != 4 + 2 * gases)
        errors.push_back(o.Name() + ": " + std::to_string(gases) + " gases named, fields for " +
                         std::to_string((o.fields.size() - 4) / 2));
      double sum = 0;
      // Fractions stand at positions 5, 7, 9 and 11. The second bound stops at the end of a short
      // object, where Number would throw.
      for (std::size_t g = 0; g < gases && 5 + 2 * g < o.fields.size(); ++g) sum += o.Number(5 + 2 * g);
      // The tolerance leaves room for rounded fractions: three times 0.33 adds up to 0.99 and
      // passes, while 0.98 is reported.
      if (std::fabs(sum - 1.0) > 0.011) errors.push_back(o.Name() + ": fractions add up to " + std::to_string(sum));
    } else if (cls == "windowmaterial:gap") {
      refer(o, 3, {"WindowMaterial:Gas", "WindowMaterial:GasMixture"});
      refer(o, 5, {"WindowGap:DeflectionState"});
      refer(o, 6, {"WindowGap:SupportPillar"});
    } else if (cls == "matrix:twodimension") {
      const std::size_t rows = o.fields.size() > 2 ? static_cast<std::size_t>(o.Number(2)) : 0;
      const std::size_t columns = o.fields.size() > 3 ? static_cast<std::size_t>(o.Number(3)) : 0;
      // The 4 entries before the values are class, name, rows and columns, so a 2 x 3 matrix needs
      // 10 entries.
      if (o.fields.size() != 4 + rows * columns)
        errors.push_back(o.Name() + ": " + std::to_string(o.fields.size() - 4) + " values for " + std::to_string(rows) +
                         " x " + std::to_string(columns));
    } else if (cls == "construction:complexfenestrationstate") {
      refer(o, 4, {"WindowThermalModel:Params"});
      // Position 5 is the basis matrix and 6 to 9 are the four matrices of the whole state, solar
      // and visible.
      for (std::size_t i = 5; i <= 9; ++i) refer(o, i, {"Matrix:TwoDimension"});
      for (std::size_t i = 10; i < o.fields.size(); ++i) {
        // Position 10 gives 0, the outside layer, 13 gives 3, the first gap, and 16 gives 0 again,
        // layer 2. The remaining positions name absorptance matrices.
        const std::size_t k = (i - 10) % 6;  // layer, front, back, gap, gap front, gap back
        if (k == 0) refer(o, i, {"WindowMaterial:Glazing", "WindowMaterial:ComplexShade"});
        else if (k == 3) refer(o, i, {"WindowMaterial:Gap"});
        else refer(o, i, {"Matrix:TwoDimension"});
      }
    }
  }
  return errors;
}

}  // namespace idftest
