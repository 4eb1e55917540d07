/*
 * Turns the XML text of a conduction model into checked structs for the solver. One pass fills a
 * single model with the mesh level, materials, boundary conditions, polygons, boundary segments,
 * properties and glazing systems, and the first bad value ends it with a ModelError that says
 * where it was found. The order matters: polygons and segments store indices into the materials
 * and conditions read before them, and the geometry checks need the finished polygon list. Element
 * names are matched without regard to case, while attribute names and the names used as references
 * must match exactly.
 */
#include "ConductionModel.h"

#include "PolygonCheck.h"

#include <charconv>
#include <cmath>
#include <pugixml.hpp>

namespace kalde {
namespace {

// Upper limits on what a model may hold. The limit on boundary segments is derived from the first:
// 4 * 5000 = 20000.
constexpr std::size_t kMaxPolygons = 5000;
constexpr std::size_t kMaxPoints = 5000;

bool IEquals(const char* a, const char* b)
{
    // The casts matter: tolower is defined for unsigned char values and EOF, so a negative char
    // from a non-ASCII name must not reach it directly.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Equal only if both strings end here: "Point" against "Points" stops at '\0' against 's' and
    // gives false.
    return *a == *b;
}

pugi::xml_node Child(pugi::xml_node node, const char* name)
{
    for (pugi::xml_node c : node.children())
        if (IEquals(c.name(), name))
            return c;
    // The empty node has no children and no attributes, so a caller can loop over a missing
    // section as if it were an empty one.
    return {};
}

double Number(pugi::xml_node node, const char* attribute, const std::string& where)
{
    const pugi::xml_attribute a = node.attribute(attribute);
    if (!a)
        throw ModelError(where + ": attribute " + attribute + " is missing");
    const std::string text = a.value();
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes neither leading blanks nor a plus sign, so both are stepped over first: "
    // +2.5" is read as 2.5. It always uses a decimal point, whatever the locale.
    while (begin < end && *begin == ' ')
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    const auto [p, ec] = std::from_chars(begin, end, value);
    // An empty value fails in ec, trailing text such as "12mm" leaves p short of end, and isfinite
    // turns away "inf" and "nan", which from_chars accepts.
    if (ec != std::errc() || p != end || !std::isfinite(value))
        throw ModelError(where + ": " + attribute + " \"" + text + "\" is not a number");
    return value;
}

} // namespace

ConductionModel ReadConductionModel(const std::string& xmlText)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xmlText.data(), xmlText.size());
    if (!parsed)
        throw ModelError(std::string("the model is not well-formed XML: ") + parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (!IEquals(root.name(), "KALDE-XML"))
        throw ModelError("the root element is not KALDE-XML");

    ConductionModel model;
    // Without the element or its attribute the model keeps its default level of 8.
    if (const pugi::xml_node mesh = Child(root, "MeshControl"); mesh && mesh.attribute("MeshLevel")) {
        const double level = Number(mesh, "MeshLevel", "MeshControl");
        if (level < 1 || level > 12 || level != std::floor(level))
            throw ModelError("MeshControl: MeshLevel must be a whole number from 1 to 12");
        model.meshLevel = static_cast<int>(level);
    }

    for (pugi::xml_node m : Child(root, "Materials").children()) {
        if (!IEquals(m.name(), "Material"))
            continue;
        ModelMaterial material;
        material.name = m.attribute("Name").value();
        const std::string where = "material \"" + material.name + "\"";
        material.conductivity = Number(m, "Conductivity", where);
        // Either mark makes a cavity: the mere presence of CavityModel, or Type equal to 1. Type
        // is tested for presence first because Number throws on a missing attribute.
        material.cavity = static_cast<bool>(m.attribute("CavityModel")) ||
                          (m.attribute("Type") && Number(m, "Type", where) == 1);
        // A cavity may carry any finite number here, since the solver computes its conductivity
        // from the temperatures. For a solid, zero or less would spoil the stiffness matrix.
        if (!material.cavity && !(material.conductivity > 0.0))
            throw ModelError(where + ": the conductivity must be positive");
        model.materials.push_back(material);
    }
    for (pugi::xml_node b : Child(root, "BoundaryConditions").children()) {
        if (!IEquals(b.name(), "BoundaryCondition"))
            continue;
        ModelBoundaryCondition bc;
        bc.name = b.attribute("Name").value();
        const std::string where = "boundary condition \"" + bc.name + "\"";
        bc.type = static_cast<int>(Number(b, "Type", where));
        // A missing H becomes 0, which IsFilm treats as no film, so such a condition exchanges no
        // heat.
        bc.h = b.attribute("H") ? Number(b, "H", where) : 0.0;
        bc.temperature = b.attribute("Temperature") ? Number(b, "Temperature", where) : 0.0;
        if (bc.h < 0.0)
            throw ModelError(where + ": H must not be negative");
        model.conditions.push_back(bc);
    }
    // Gives the index of the first material with exactly this name, or -1. With duplicate names
    // the later ones are never found. It looks in the model itself, so the materials must be
    // complete before the polygons are read.
    auto findMaterial = [&](const std::string& name) {
        for (std::size_t i = 0; i < model.materials.size(); ++i)
            if (model.materials[i].name == name)
                return static_cast<int>(i);
        return -1;
    };
    auto findCondition = [&](const std::string& name) {
        for (std::size_t i = 0; i < model.conditions.size(); ++i)
            if (model.conditions[i].name == name)
                return static_cast<int>(i);
        return -1;
    };
    auto readPoints = [&](pugi::xml_node node, const std::string& where) {
        std::vector<Point> points;
        for (pugi::xml_node p : node.children()) {
            if (!IEquals(p.name(), "Point"))
                continue;
            // Tested before the point is added, so 5000 points pass and the next one throws.
            if (points.size() >= kMaxPoints)
                throw ModelError(where + ": more than " + std::to_string(kMaxPoints) + " points");
            points.push_back({Number(p, "x", where), Number(p, "y", where)});
        }
        return points;
    };

    for (pugi::xml_node p : Child(root, "Polygons").children()) {
        if (!IEquals(p.name(), "Polygon"))
            continue;
        if (model.polygons.size() >= kMaxPolygons)
            throw ModelError("more than " + std::to_string(kMaxPolygons) + " polygons");
        ModelPolygon polygon;
        const std::string where = std::string("polygon ") + p.attribute("ID").value();
        polygon.id = static_cast<int>(Number(p, "ID", where));
        // The index stays valid because nothing is added to or removed from the materials after
        // this.
        polygon.material = findMaterial(p.attribute("Material").value());
        if (polygon.material < 0)
            throw ModelError(where + ": unknown material \"" + p.attribute("Material").value() + "\"");
        polygon.points = readPoints(p, where);
        if (polygon.points.size() < 3)
            throw ModelError(where + ": fewer than three points");
        model.polygons.push_back(std::move(polygon));
    }
    if (model.polygons.empty())
        throw ModelError("the model has no polygons");
    // Overlapping or self-intersecting polygons would count their area twice in the mesh.
    if (const std::string fault = FindPolygonLayoutFault(model.polygons); !fault.empty())
        throw ModelError("the geometry does not close: " + fault);

    for (pugi::xml_node s : Child(root, "Boundaries").children()) {
        if (!IEquals(s.name(), "BCPolygon"))
            continue;
        if (model.segments.size() >= kMaxPolygons * 4)
            throw ModelError("too many boundary segments");
        ModelSegment segment;
        const std::string where = std::string("boundary segment ") + s.attribute("ID").value();
        // The ID is optional for a segment, which then keeps 0, whereas PolygonID must be present.
        if (s.attribute("ID"))
            segment.id = static_cast<int>(Number(s, "ID", where));
        segment.polygonId = static_cast<int>(Number(s, "PolygonID", where));
        segment.condition = findCondition(s.attribute("BC").value());
        if (segment.condition < 0)
            throw ModelError(where + ": unknown boundary condition \"" + s.attribute("BC").value() + "\"");
        segment.tag = s.attribute("UFactorTag").value();
        // Without the attribute the segment keeps 0.9. Zero is excluded because the solver divides
        // by the averaged emissivity of a cavity side.
        if (s.attribute("Emissivity")) {
            segment.emissivity = Number(s, "Emissivity", where);
            if (!(segment.emissivity > 0.0 && segment.emissivity <= 1.0))
                throw ModelError(where + ": the emissivity must lie in (0, 1]");
        }
        const std::vector<Point> points = readPoints(s, where);
        if (points.size() != 2)
            throw ModelError(where + ": a segment needs exactly two points");
        segment.a = points[0];
        segment.b = points[1];
        model.segments.push_back(segment);
    }
    // A segment off every edge puts its film on no material: the model would pass no heat.
    if (const std::string fault = FindSegmentLayoutFault(model.polygons, model.segments); !fault.empty())
        throw ModelError("the geometry does not close: " + fault);
    if (const std::string fault = FindInteriorFilmFault(model.polygons, model.segments, model.conditions); !fault.empty())
        throw ModelError("a film lies inside the model: " + fault);
    if (const pugi::xml_node props = Child(root, "Properties")) {
        model.comment = props.attribute("Comment").value();
        model.crossSectionType = props.attribute("CrossSectionType").value();
    }
    for (pugi::xml_node g : Child(root, "GlazingSystems").children()) {
        if (!IEquals(g.name(), "GlazingSystem"))
            continue;
        ModelGlazingSystem glazing;
        const std::string where = std::string("glazing system ") + g.attribute("ID").value();
        glazing.id = static_cast<int>(Number(g, "ID", where));
        glazing.name = g.attribute("Name").value();
        glazing.polygonId = static_cast<int>(Number(g, "PolygonID", where));
        glazing.uCenter = Number(g, "UFactor", where);
        for (pugi::xml_node c : g.children()) {
            if (IEquals(c.name(), "Layer")) {
                glazing.thickness.push_back(Number(c, "Thickness", where + " layer"));
                glazing.conductivity.push_back(Number(c, "Conductivity", where + " layer"));
            } else if (IEquals(c.name(), "Gap")) {
                glazing.gapWidth.push_back(Number(c, "Width", where + " gap"));
                glazing.gapConductivity.push_back(Number(c, "Conductivity", where + " gap"));
            }
        }
        // The gaps must number one fewer than the layers: three layers need two gaps, and a single
        // layer needs none. Adding 1 on the gap side avoids subtracting from an unsigned size.
        if (glazing.thickness.empty() || glazing.thickness.size() > 6 ||
            glazing.gapWidth.size() + 1 != glazing.thickness.size())
            throw ModelError(where + ": 1 to 6 layers with one gap between each two are needed");
        // The glazing must point at a polygon by its ID, not by its index, so the list is
        // searched.
        bool known = false;
        for (const ModelPolygon& p : model.polygons)
            known = known || p.id == glazing.polygonId;
        if (!known)
            throw ModelError(where + ": no polygon " + std::to_string(glazing.polygonId));
        model.glazingSystems.push_back(std::move(glazing));
    }
    return model;
}

} // namespace kalde
