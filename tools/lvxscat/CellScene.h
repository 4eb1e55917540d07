#pragma once
// The geometry of one shade cell as the generator traces it: planar polygons, each with the
// optical properties of its two sides. Read from a scene file (trans, plastic and mixfunc
// materials on polygons) or from an MGF file (materials with rd, rs, td, ts; vertices, faces
// and translation arrays).

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace lvxscat {

using Vec3 = std::array<double, 3>;

// What a side of a surface does to a ray that reaches it; the rest is absorbed. A side that is
// `pass` lets every ray through unchanged (a surface visible from its other side only).
struct SideOptics {
    double rd = 0.0; // diffuse reflectance
    double rs = 0.0; // specular reflectance
    double td = 0.0; // diffuse transmittance
    double ts = 0.0; // specular (undeviated) transmittance
    bool pass = false;
};

struct CellPolygon {
    std::vector<Vec3> points;
    SideOptics front; // the side the normal (right-hand rule of the points) points to
    SideOptics back;
};

struct CellScene {
    std::vector<CellPolygon> polygons;
};

// A fault in an input file: the message names the file, the line and what is wrong.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a scene file's text (name is used in messages). Throws SceneError.
void ReadSceneText(const std::string& text, const std::string& name, CellScene& scene);
// Reads an MGF file's text. Throws SceneError.
void ReadMgfText(const std::string& text, const std::string& name, CellScene& scene);
// Reads a file of either kind from disk. Throws SceneError (also for a missing file).
void ReadSceneFile(const std::string& path, bool mgf, CellScene& scene);

} // namespace lvxscat
