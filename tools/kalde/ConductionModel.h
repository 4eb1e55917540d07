#pragma once
// The part of a KALDE XML model (root KALDE-XML) that the conduction solver needs: materials
// with their conductivity and cavity flag, boundary conditions with film coefficient and
// temperature, polygons (mm) and the boundary segments with their condition, U-factor tag and
// emissivity.

#include <stdexcept>
#include <string>
#include <vector>

namespace kalde {

struct Point {
    double x = 0.0, y = 0.0; // mm
};

struct ModelMaterial {
    std::string name;
    double conductivity = 0.0; // W/mK
    bool cavity = false;
};

struct ModelBoundaryCondition {
    std::string name;
    int type = 0;
    double h = 0.0;           // W/m2K
    double temperature = 0.0; // degrees C
    // A film condition: Type 0 with a positive film coefficient. Anything else (adiabatic,
    // cavity surfaces) exchanges no heat with an environment.
    bool IsFilm() const { return type == 0 && h > 0.0; }
};

struct ModelPolygon {
    int id = 0;
    int material = -1; // index into materials
    std::vector<Point> points;
};

struct ModelSegment {
    int id = 0;
    int polygonId = 0;
    int condition = -1; // index into conditions
    std::string tag;
    double emissivity = 0.9;
    Point a, b;
};

// A glazing system the model embeds (as the program's library gave it): carried into the saved
// model file with the polygon that shows its glass.
struct ModelGlazingSystem {
    int id = 0;
    std::string name;
    int polygonId = 0;   // the glass polygon
    double uCenter = 0.0; // W/m2K, centre of glass
    std::vector<double> thickness, conductivity;          // per layer: mm, W/mK
    std::vector<double> gapWidth, gapConductivity;        // per gap: mm, W/mK
};

struct ConductionModel {
    std::string comment;
    std::string crossSectionType; // "Sill", "Jamb", "Head", "Horizontal Divider", ...
    std::vector<ModelGlazingSystem> glazingSystems;
    std::vector<ModelMaterial> materials;
    std::vector<ModelBoundaryCondition> conditions;
    std::vector<ModelPolygon> polygons;
    std::vector<ModelSegment> segments;
    int meshLevel = 8;
};

class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the model from the text of a KALDE XML file. Throws ModelError naming what is wrong.
ConductionModel ReadConductionModel(const std::string& xmlText);

} // namespace kalde
