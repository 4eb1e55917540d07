// kalde: steady two-dimensional heat conduction on the polygons of a KALDE XML model.
//
//   kalde -log <log file> -kldx <model file> [-calc] [-saveXML] [-saveKLD <file>] [-rm] [-exit]
//         [-pwfile <file>]
//   kalde -version
//
// The password is read from the environment variable KALDE_PASSWORD or from the first line of
// the file given with -pwfile; it is refused on the command line (where every user of the
// machine can read it) and never written anywhere. With -calc the model is solved; with
// -saveXML the results (U-factors per tag for the projected and the total length, and each
// cavity's heat-flow direction) replace the model file's Results element, and what the readers
// of a saved model need and the model lacks is added (its file version, its materials' optical
// properties, each segment's material and lighting; CompleteForReaders); with -saveKLD the
// solved model is also saved as a model file (.kld) that the program's frame import reads: its
// geometry, embedded glazing systems, U-factor tags and, per result case, the temperatures
// along every tag (ModelArchive.h). The log names each value -saveXML filled in with the default
// it used ("Default used: ..."), then the model file, then gives the status line ("Calculation complete." on success) and the number of
// errors. Exit code 0 on success, 1 for a bad command line, 2 when the model cannot be read or
// solved, 3 without a password.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "ConductionModel.h"
#include "ConductionSolver.h"
#include "ModelArchive.h"

namespace {

constexpr const char* kVersion = "7.5.3.0";
constexpr std::uintmax_t kMaxModelBytes = 64u * 1024u * 1024u;

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

struct Log {
    std::string path;
    std::vector<std::string> lines;
    bool Write() const
    {
        if (path.empty())
            return true;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\n";
        return static_cast<bool>(out);
    }
};

int Finish(Log& log, const std::string& model, const std::string& status, int errors,
           const std::vector<std::string>& details, int code)
{
    log.lines.push_back(model);
    log.lines.push_back(status);
    log.lines.push_back(std::to_string(errors));
    for (const std::string& d : details)
        log.lines.push_back(d);
    if (!log.Write()) {
        std::fprintf(stderr, "kalde: cannot write the log %s\n", log.path.c_str());
        return code == 0 ? 2 : code;
    }
    if (code != 0)
        std::fprintf(stderr, "kalde: %s\n", status.c_str());
    return code;
}

bool ReadPassword(const std::string& file, std::string& password)
{
    if (!file.empty()) {
        std::ifstream in(file);
        if (!in || !std::getline(in, password))
            return false;
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
    } else if (const char* env = std::getenv("KALDE_PASSWORD")) {
        password = env;
    }
    return !password.empty();
}

// What the readers of a saved model need besides the results, added where the model lacks it:
// the file version (1), each material's optical properties (opaque: no transmittance, the share
// it does not absorb reflected diffusely, on both sides; no infrared transmittance), and per
// boundary segment the material it bounds, its side and whether light falls on it (the shade's
// outdoor and indoor surfaces, conditions ShadeOutE and ShadeInE). What the model gives is kept.
// Each value filled in is told in filled, one line each (the segments' by count), naming the
// value and what it was given.
void CompleteForReaders(pugi::xml_node root, std::vector<std::string>& filled)
{
    const auto used = [&](const std::string& what, const std::string& value) {
        filled.push_back("Default used: " + what + " " + value + " (not in the model)");
    };
    if (!root.child("FileVersion")) {
        used("FileVersion", "1");
        pugi::xml_node version = root.child("KaldeVersion") ? root.insert_child_after("FileVersion", root.child("KaldeVersion"))
                                                            : root.prepend_child("FileVersion");
        version.text().set("1");
    }
    std::map<std::string, bool> cavity;
    for (pugi::xml_node m : root.child("Materials").children("Material")) {
        cavity[m.attribute("Name").value()] = static_cast<bool>(m.attribute("CavityModel")) ||
                                              std::string(m.attribute("Type").value()) == "1";
        const std::string material = std::string("material \"") + m.attribute("Name").value() + "\" ";
        for (const char* e : {"EmissivityFront", "EmissivityBack"})
            if (!m.attribute(e)) {
                m.append_attribute(e).set_value("0.900000");
                used(material + e, "0.900000");
            }
        if (!m.attribute("Tir")) {
            m.append_attribute("Tir").set_value("0.000000");
            used(material + "Tir", "0.000000");
        }
        if (m.child("Property"))
            continue;
        if (!m.attribute("Absorptivity"))
            used(material + "Absorptivity", "0.500000");
        const double absorbed = m.attribute("Absorptivity") ? m.attribute("Absorptivity").as_double() : 0.5;
        const std::string reflected = Fixed(std::clamp(1.0 - absorbed, 0.0, 1.0));
        used(material + "optical properties", "opaque: T 0.000000, R direct 0.000000, R diffuse " + reflected +
                                                  " (1 - Absorptivity), both sides, solar and visible");
        for (const char* side : {"Front", "Back"})
            for (const char* range : {"Solar", "Visible"})
                for (const char* specularity : {"Direct", "Diffuse"}) {
                    pugi::xml_node p = m.append_child("Property");
                    p.append_attribute("Side").set_value(side);
                    p.append_attribute("Range").set_value(range);
                    p.append_attribute("Specularity").set_value(specularity);
                    p.append_attribute("T").set_value("0.000000");
                    p.append_attribute("R").set_value(std::string(specularity) == "Diffuse" ? reflected.c_str()
                                                                                             : "0.000000");
                }
    }
    // The polygons' materials and corners; a cavity's surface is that of the solid beside it.
    struct Corner {
        double x, y;
    };
    std::map<std::string, std::pair<std::string, std::vector<Corner>>> polygons;
    for (pugi::xml_node p : root.child("Polygons").children("Polygon")) {
        std::vector<Corner> corners;
        for (pugi::xml_node q : p.children("Point"))
            corners.push_back({q.attribute("x").as_double(), q.attribute("y").as_double()});
        polygons[p.attribute("ID").value()] = {p.attribute("Material").value(), corners};
    }
    auto sharesEdge = [](const std::vector<Corner>& c, Corner a, Corner b) {
        auto same = [](Corner u, Corner v) { return std::fabs(u.x - v.x) < 1e-6 && std::fabs(u.y - v.y) < 1e-6; };
        for (std::size_t i = 0; i < c.size(); ++i) {
            const Corner u = c[i], v = c[(i + 1) % c.size()];
            if ((same(u, a) && same(v, b)) || (same(u, b) && same(v, a)))
                return true;
        }
        return false;
    };
    int named = 0, sided = 0, lit = 0;
    for (pugi::xml_node s : root.child("Boundaries").children("BCPolygon")) {
        if (!s.attribute("MaterialName")) {
            ++named;
            std::string material;
            if (const auto it = polygons.find(s.attribute("PolygonID").value()); it != polygons.end())
                material = it->second.first;
            if (cavity[material]) {
                std::vector<Corner> ends;
                for (pugi::xml_node q : s.children("Point"))
                    ends.push_back({q.attribute("x").as_double(), q.attribute("y").as_double()});
                for (const auto& [id, polygon] : polygons)
                    if (ends.size() >= 2 && !cavity[polygon.first] && sharesEdge(polygon.second, ends[0], ends[1])) {
                        material = polygon.first;
                        break;
                    }
            }
            s.append_attribute("MaterialName").set_value(material.c_str());
        }
        if (!s.attribute("MaterialSide")) {
            ++sided;
            s.append_attribute("MaterialSide").set_value("Front");
        }
        if (!s.attribute("IlluminatedSurface")) {
            ++lit;
            const std::string bc = s.attribute("BC").value();
            s.append_attribute("IlluminatedSurface").set_value(bc == "ShadeOutE" || bc == "ShadeInE" ? "True" : "False");
        }
    }
    const auto segments = [](int n) { return std::to_string(n) + (n == 1 ? " boundary segment" : " boundary segments"); };
    if (named > 0)
        used("MaterialName of " + segments(named), "the material of the solid polygon it bounds");
    if (sided > 0)
        used("MaterialSide of " + segments(sided), "Front");
    if (lit > 0)
        used("IlluminatedSurface of " + segments(lit), "True on ShadeOutE and ShadeInE, False elsewhere");
}

void SaveResults(const std::string& path, const kalde::SolveResult& r, std::vector<std::string>& filled)
{
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_declaration))
        throw kalde::ModelError("cannot read the model file again to store the results");
    pugi::xml_node root = doc.document_element();
    CompleteForReaders(root, filled);
    while (pugi::xml_node old = root.child("Results"))
        root.remove_child(old);
    pugi::xml_node kase = root.append_child("Results").append_child("Case");
    kase.append_child("ModelType").text().set("U-factor");
    for (const kalde::TagResult& t : r.tags) {
        pugi::xml_node u = kase.append_child("U-factors");
        u.append_child("Tag").text().set(t.tag.c_str());
        pugi::xml_node dt = u.append_child("DeltaT");
        dt.append_attribute("units").set_value("C");
        dt.append_attribute("value").set_value(Fixed(t.deltaT).c_str());
        pugi::xml_node flow = u.append_child("HeatFlux");
        flow.append_attribute("units").set_value("W/m");
        flow.append_attribute("value").set_value(Fixed(t.heatFlow).c_str());
        const struct {
            const char* type;
            double length, u;
        } projections[] = {{"Total length", t.totalLength, t.uTotal},
                           {"Projected Y", t.projectedLength, t.uProjected}};
        for (const auto& p : projections) {
            pugi::xml_node proj = u.append_child("Projection");
            proj.append_child("Length-type").text().set(p.type);
            pugi::xml_node len = proj.append_child("Length");
            len.append_attribute("units").set_value("mm");
            len.append_attribute("value").set_value(Fixed(p.length).c_str());
            pugi::xml_node uf = proj.append_child("U-factor");
            uf.append_attribute("units").set_value("W/m2-K");
            uf.append_attribute("value").set_value(Fixed(p.u).c_str());
        }
    }
    pugi::xml_node cavities = kase.append_child("FrameCavities");
    for (const kalde::CavityResult& c : r.cavities) {
        pugi::xml_node fc = cavities.append_child("FrameCavity");
        fc.append_attribute("ID").set_value(c.polygonId);
        fc.append_attribute("HeatFlowDirection").set_value(c.direction.c_str());
        fc.append_attribute("Nusselt").set_value(Fixed(c.nusselt).c_str());
        fc.append_attribute("Hconv").set_value(Fixed(c.hConvection).c_str());
        fc.append_attribute("Hrad").set_value(Fixed(c.hRadiation).c_str());
        fc.append_attribute("Keff").set_value(Fixed(c.conductivity).c_str());
    }
    const std::string temp = path + ".saving";
    if (!doc.save_file(temp.c_str(), "  "))
        throw kalde::ModelError("cannot write the results");
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw kalde::ModelError("cannot replace the model file with the results");
    }
}

} // namespace

int main(int argc, char** argv)
{
    Log log;
    std::string model, passwordFile, archive;
    bool calc = false, save = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "-log" || a == "-kldx" || a == "-pwfile" || a == "-saveKLD") {
            const char* v = value();
            if (!v) {
                std::fprintf(stderr, "kalde: option %s needs a file\n", a.c_str());
                return 1;
            }
            (a == "-log" ? log.path : a == "-kldx" ? model : a == "-saveKLD" ? archive : passwordFile) = v;
        } else if (a == "-pw") {
            std::fprintf(stderr, "kalde: the password is not taken on the command line; set "
                                 "KALDE_PASSWORD or give -pwfile\n");
            return 1;
        } else if (a == "-version") {
            std::printf("KALDE version %s\n", kVersion);
            return 0;
        } else if (a == "-calc") {
            calc = true;
        } else if (a == "-saveXML") {
            save = true;
        } else if (a == "-rm" || a == "-exit") {
            // results files are replaced anyway; the program always ends after its run
        } else {
            std::fprintf(stderr, "kalde: unknown option %s\n", a.c_str());
            return 1;
        }
    }
    if (model.empty()) {
        std::fprintf(stderr, "kalde: no model file given (-kldx)\n");
        return 1;
    }
    const std::time_t now = std::time(nullptr);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    log.lines.push_back("KALDE two-dimensional conduction");
    log.lines.push_back(std::string("Run of ") + stamp);

    std::string password;
    if (!ReadPassword(passwordFile, password))
        return Finish(log, model, "Calculation failed: no password was supplied.", 1, {}, 3);
    if (!calc)
        return Finish(log, model, "No calculation requested.", 0, {}, 0);

    try {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(model, ec);
        if (ec)
            throw kalde::ModelError("cannot open the model file");
        if (size > kMaxModelBytes)
            throw kalde::ModelError("the model file is larger than 64 MB");
        std::ifstream in(model, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const kalde::ConductionModel m = kalde::ReadConductionModel(text.str());
        const kalde::SolveResult r = kalde::SolveConduction(m);
        if (save) {
            // The values filled in go before the line naming the model, which the runs read
            // the status after.
            std::vector<std::string> filled;
            SaveResults(model, r, filled);
            log.lines.insert(log.lines.end(), filled.begin(), filled.end());
        }
        if (!archive.empty())
            kalde::SaveModelArchive(archive, m, r, kVersion);
        std::vector<std::string> details;
        details.push_back("Mesh cells: " + std::to_string(r.cells) + ", cavity iterations: " +
                          std::to_string(r.cavityIterations) + ", energy balance: " +
                          Fixed(r.energyImbalance) + " W/m");
        for (const kalde::TagResult& t : r.tags)
            details.push_back("U-factor " + t.tag + ": Projected Y " + Fixed(t.uProjected) +
                              " W/m2K over " + Fixed(t.projectedLength) + " mm, Total length " +
                              Fixed(t.uTotal) + " W/m2K over " + Fixed(t.totalLength) + " mm");
        for (const kalde::CavityResult& c : r.cavities)
            details.push_back("Cavity " + std::to_string(c.polygonId) + ": heat flow " + c.direction +
                              ", Nu " + Fixed(c.nusselt) + ", keff " + Fixed(c.conductivity) + " W/mK");
        return Finish(log, model, "Calculation complete.", 0, details, 0);
    } catch (const std::exception& e) {
        return Finish(log, model, std::string("Calculation failed: ") + e.what(), 1, {}, 2);
    }
}
