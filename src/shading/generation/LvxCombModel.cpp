/*
 * Writes a stack of honeycomb cells as MGF text: a comment line with the parameters, the
 * materials, the inner walls, then the front and back walls of each nested cell. Each wall is
 * described once and repeated along y by an array transform, so the text does not grow with the
 * cell count. GenerateMgf refuses impossible wall lengths before writing anything, and CellOutline
 * derives its points from the same depth and offset.
 */
#include "shading/generation/LvxCombModel.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace {

struct Vertex {
    double x, y, z;
};

// Depth of a side wall of length s across half the pitch.
double Run(double s, double c) { return std::sqrt(std::max(0.0, s * s - c * c / 4.0)); }

// Collects the scene text under the classic locale, so that a decimal point is written whatever
// locale the program runs in; a decimal comma would not be read as a number.
class MgfText {
public:
    MgfText() { out_.imbue(std::locale::classic()); }

    template <typename T> MgfText& operator<<(const T& value)
    {
        out_ << value;
        return *this;
    }
    // The first token of a line right-aligned in a field.
    MgfText& Lead(const char* token, int width)
    {
        // A field width lasts for one output only, so it pads the token and leaves the values
        // after it alone.
        out_ << std::setw(width) << token << std::setw(0);
        return *this;
    }
    void Properties(const LvxCombWallProperties& p)
    {
        // In MGF the specular entries take a second argument, the roughness; the 0 after rs and ts
        // makes these parts perfectly smooth.
        Lead("rd ", 8) << p.rd << "\n";
        Lead("rs ", 8) << p.rs << " 0\n";
        Lead("td ", 8) << p.td << "\n";
        Lead("ts ", 8) << p.ts << " 0\n";
    }
    void Material(const std::string& fullName, const LvxCombWallProperties& p)
    {
        out_ << "m " << fullName << " =\n";
        Properties(p);
        // A bare "m" returns to the unnamed material, so later entries cannot alter the one just
        // defined.
        out_ << "m\n";
    }
    void Vertex(const std::string& id, const ::Vertex& v, double ny, double nz, bool innerNormal)
    {
        Lead("v", 8) << " " << id << " =\n";
        Lead("p ", 14) << v.x << " " << v.y << " " << v.z << "\n";
        if (innerNormal)
            Lead("n ", 14) << "0 1 0\n";
        else
            Lead("n ", 14) << "0 " << ny << " " << nz << "\n";
    }
    std::string Text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

std::string Props(const LvxCombWallProperties& p)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << p.rd << " " << p.rs << " " << p.td << " " << p.ts;
    return s.str();
}

} // namespace

std::pair<int, std::string> LvxCombModel::GenerateMgf() const
{
    if (c / 2.0 > e)
        return {-2, {}};
    for (const LvxCombCell& cell : cells)
        if (c / 2.0 > cell.s)
            return {-2, {}};

    // Depth of the outer cell's side walls. With c = 0.024 and e = 0.02 it is sqrt(0.0004 -
    // 0.000144) = 0.016.
    const double g = Run(e, c);
    // Centres the stack on y = 0: ten cells of 0.02 start at -0.1 and end at 0.1.
    const double h = -N * c / 2.0;
    MgfText t;

    // 1. Header
    t << "# " << "./lvxcomb" << " " << name << " " << N << " " << b << " " << c << " " << d << " "
      << Props(inner) << " " << Props(front) << " " << Props(back) << " " << e << " ";
    for (const LvxCombCell& cell : cells)
        t << Props(cell.front) << " " << Props(cell.back) << " " << cell.s << " ";
    t << "\n\n";

    // The cells in order: the outer one (1), then the stacked ones (2, 3, ...).
    struct Numbered {
        double s;
        const LvxCombWallProperties* front;
        const LvxCombWallProperties* back;
    };
    // The outer cell joins the list with e as its length, so the loops below need no special case.
    // The pointers refer to this model's own members, which stay unchanged during the call.
    std::vector<Numbered> all = {{e, &front, &back}};
    for (const LvxCombCell& cell : cells)
        all.push_back({cell.s, &cell.front, &cell.back});

    // 2. Materials
    t.Material(name + ".innerMat", inner);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string k = std::to_string(i + 1);
        t << "\n";
        t.Material(name + ".frontMat." + k, *all[i].front);
        t.Material(name + ".backMat." + k, *all[i].back);
        t << "\n";
    }

    // 3. Inner walls
    t << "o innerWalls\n";
    t.Lead("m", 8) << " " << name << ".innerMat\n";
    const Vertex innerVertices[4] = {
        {-b / 2, h, -g}, {b / 2, h, -g}, {b / 2, h, -g - d}, {-b / 2, h, -g - d}};
    for (int v = 0; v < 4; ++v) {
        std::string id = "c";
        id += std::to_string(v + 1);
        t.Vertex(id, innerVertices[v], 0, 0, true);
    }
    // N cells need N + 1 inner walls, one at each end of the stack; each copy is shifted by one
    // pitch.
    t.Lead("xf", 8) << " -a " << (N + 1) << " -t 0 " << c << " 0\n";
    t.Lead("f ", 14) << "c1 c2 c3 c4\n";
    t.Lead("xf", 8) << "\n";
    t << "o\n\n";

    // 4. Front and back walls of each cell
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string k = std::to_string(i + 1);
        const double s = all[i].s;
        // Each cell has its own depth but starts from the same inner-wall edges. With the outer
        // depth 0.016, a stacked side wall of 0.015 gives 0.009, so its back ridge lies at z =
        // -0.007, inside the outer ridge at 0.
        const double gs = Run(s, c);
        const double ny = (c / 2.0) / s, nz = gs / s;
        auto face = [&](int first) {
            t.Lead("f ", 14);
            for (int v = first; v < first + 4; ++v)
                t << (v == first ? "" : " ") << "c" << v << "." << k;
            t << "\n";
        };
        auto walls = [&](const char* object, const std::string& material, const Vertex (&v)[8],
                         int first, double nzSign) {
            t << "\n" << "o " << object << "." << k << "\n";
            t.Lead("m", 8) << " " << name << "." << material << "." << k << "\n";
            // The ridge points occur twice, since a normal belongs to its vertex and the two
            // halves of the wall have different ones.
            for (int j = 0; j < 8; ++j) {
                std::string id = "c";
                id += std::to_string(first + j);
                id += '.';
                id += k;
                t.Vertex(id, v[j], j < 4 ? -ny : ny, nzSign * nz, false);
            }
            t.Lead("xf", 8) << " -a " << N << " -t 0 " << c << " 0\n";
            face(first);
            face(first + 4);
            t.Lead("xf", 8) << "\n";
            t << "o\n";
        };
        const Vertex frontVertices[8] = {
            {-b / 2, h, -g - d},          {b / 2, h, -g - d},
            {b / 2, h + c / 2, -g - d - gs}, {-b / 2, h + c / 2, -g - d - gs},
            {-b / 2, h + c, -g - d},      {b / 2, h + c, -g - d},
            {b / 2, h + c / 2, -g - d - gs}, {-b / 2, h + c / 2, -g - d - gs}};
        const Vertex backVertices[8] = {
            {-b / 2, h, -g},          {b / 2, h, -g},
            {b / 2, h + c / 2, gs - g}, {-b / 2, h + c / 2, gs - g},
            {-b / 2, h + c, -g},      {b / 2, h + c, -g},
            {b / 2, h + c / 2, gs - g}, {-b / 2, h + c / 2, gs - g}};
        walls("frontWalls", "frontMat", frontVertices, 1, 1.0);
        // Numbering from 9 keeps the back vertices apart from the front ones, 1 to 8, within the
        // same cell suffix.
        walls("backWalls", "backMat", backVertices, 9, -1.0);
    }
    return {0, t.Text()};
}

std::array<std::pair<double, double>, 6> LvxCombModel::CellOutline() const
{
    // No length check here: when e is below c/2, Run gives 0 and the ridges fall level with the
    // inner walls' ends. With c = 0.024, e = 0.02 and d = 0.01 the outline reaches from z = 0 to
    // -0.042.
    const double g = Run(e, c);
    const double h = -N * c / 2.0;
    return {{{-g, h + c / 2}, {0.0, h}, {-g, h - c / 2}, {-g - d, h - c / 2}, {-2 * g - d, h},
             {-g - d, h + c / 2}}};
}
