/*
 * Turns a Radiance-style or an MGF scene description into a flat list of polygons, each carrying
 * its own optics for front and back. ReadSceneFile loads the whole text and hands it to one of two
 * parsers, which keep materials, and for MGF vertices and open transforms, in local tables for the
 * length of one call. Names are resolved when a polygon is made, so definitions must come before
 * their use. Polygons are appended to what the scene already holds. The first problem throws a
 * SceneError with file name and line, and polygons added before it stay in the scene.
 */
#include "CellScene.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace lvxscat {
namespace {

// Inputs far beyond any shade cell are refused rather than traced for hours.
constexpr std::size_t kMaxPolygons = 200000;
// Bounds the count before it is converted to int, and keeps one array line from asking for an
// enormous number of copies.
constexpr int kMaxArrayCount = 10000;

// A word keeps its line number because a primitive may spread over several lines, and the parser
// no longer sees the line breaks when it has to report an error.
struct Token {
    std::string text;
    int line = 0;
};

// Being noreturn, it can end a branch or a lambda that would otherwise have to return a value, as
// in sideOf and next.
[[noreturn]] void Fail(const std::string& name, int line, const std::string& what)
{
    throw SceneError(name + ", line " + std::to_string(line) + ": " + what);
}

// from_chars ignores the locale, so the decimal sign is always a point, but it does not accept a
// leading plus, which is skipped first. The whole word must be used up: "1.5" passes, "1.5x" and
// an empty word do not. from_chars also reads "inf" and "nan", hence the isfinite test.
bool ParseDouble(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Works like ParseDouble for whole numbers: "12" passes, "12.0" is refused because the point is
// left over, and a value too large for long long comes back as an error code.
bool ParseInt(const std::string& text, long long& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end;
}

void CheckFraction(double value, const char* what, const std::string& name, int line)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(value >= 0.0 && value <= 1.0))
        Fail(name, line, std::string(what) + " must lie between 0 and 1");
}

void CheckSide(const SideOptics& side, const std::string& name, int line)
{
    CheckFraction(side.rd, "rd", name, line);
    CheckFraction(side.rs, "rs", name, line);
    CheckFraction(side.td, "td", name, line);
    CheckFraction(side.ts, "ts", name, line);
    // The small margin lets through fractions that add up to exactly 1 on paper but come out
    // slightly higher in floating point.
    if (side.rd + side.rs + side.td + side.ts > 1.0 + 1e-9)
        Fail(name, line, "reflectance and transmittance add up to more than 1");
}

void AddPolygon(CellScene& scene, CellPolygon polygon, const std::string& name, int line)
{
    if (polygon.points.size() < 3)
        Fail(name, line, "a polygon needs at least three points");
    // Tested before the push, so a scene holding 200000 polygons refuses the next one.
    if (scene.polygons.size() >= kMaxPolygons)
        Fail(name, line, "more than " + std::to_string(kMaxPolygons) + " polygons");
    scene.polygons.push_back(std::move(polygon));
}

// ------------------------------------------------------------------ scene files

std::vector<Token> Tokenise(const std::string& text, const std::string& name)
{
    std::vector<Token> tokens;
    std::istringstream in(text);
    std::string lineText;
    int line = 0;
    while (std::getline(in, lineText)) {
        ++line;
        // The comment is cut off before the words are split, so a "#" ends the line even in the
        // middle of a word, and a "!" behind it is never looked at.
        const std::size_t hash = lineText.find('#');
        if (hash != std::string::npos)
            lineText.erase(hash);
        std::istringstream words(lineText);
        std::string word;
        bool first = true;
        while (words >> word) {
            // Only a "!" that begins the first word of a line marks a command; elsewhere it is
            // part of an ordinary word.
            if (first && word[0] == '!')
                Fail(name, line, "commands in scene files are not run");
            first = false;
            tokens.push_back({word, line});
        }
    }
    return tokens;
}

// A mixture holds names instead of optics; they are looked up again for each polygon that uses it.
struct SceneMaterial {
    bool mixture = false;
    SideOptics optics;       // a plain material: both sides
    std::string frontName;   // a mixture: the material of each side ("void" lets rays pass)
    std::string backName;
};

} // namespace

void ReadSceneText(const std::string& text, const std::string& name, CellScene& scene)
{
    const std::vector<Token> tokens = Tokenise(text, name);
    std::map<std::string, SceneMaterial> materials;
    std::size_t at = 0;
    // Hands out the next word and moves on. The reference stays valid because the token list does
    // not change after it is built.
    auto next = [&](const char* what) -> const Token& {
        if (at >= tokens.size())
            Fail(name, tokens.empty() ? 0 : tokens.back().line,
                 std::string("the file ends where ") + what + " was expected");
        return tokens[at++];
    };
    auto count = [&](const char* what) {
        const Token& t = next(what);
        long long n = 0;
        // The upper limit also keeps a mistyped count from sizing the argument vectors to a huge
        // length before the missing words are noticed.
        if (!ParseInt(t.text, n) || n < 0 || n > 3000000)
            Fail(name, t.line, std::string("\"") + t.text + "\" is not a valid " + what);
        return static_cast<std::size_t>(n);
    };

    // Resolves one side of a mixture. "void" has no table entry and becomes a side that lets rays
    // pass; a mixture inside a mixture is refused, so the lookup never goes deeper than one level.
    auto sideOf = [&](const std::string& material, int line) -> SideOptics {
        if (material == "void") {
            SideOptics pass;
            pass.pass = true;
            return pass;
        }
        const auto found = materials.find(material);
        if (found == materials.end() || found->second.mixture)
            Fail(name, line, "unknown material \"" + material + "\"");
        return found->second.optics;
    };

    // Each primitive is modifier, type and name, then three counted lists: strings, integers,
    // reals. The counts alone tell where the next primitive starts, so all three lists must be
    // consumed even though the integers are not used.
    while (at < tokens.size()) {
        const Token modifier = next("a modifier");
        const Token type = next("a primitive type");
        const Token id = next("a primitive name");
        std::vector<std::string> strings(count("string count"));
        for (std::string& s : strings)
            s = next("a string argument").text;
        const std::size_t ints = count("integer count");
        for (std::size_t i = 0; i < ints; ++i)
            next("an integer argument");
        std::vector<double> reals(count("real count"));
        for (double& r : reals) {
            const Token& t = next("a real argument");
            if (!ParseDouble(t.text, r))
                Fail(name, t.line, "\"" + t.text + "\" is not a number");
        }
        const int line = modifier.line;

        if (type.text == "trans" || type.text == "plastic") {
            const std::size_t need = type.text == "trans" ? 7 : 5;
            if (reals.size() != need)
                Fail(name, line, type.text + " \"" + id.text + "\" needs " + std::to_string(need) +
                                     " real arguments");
            for (double r : reals)
                CheckFraction(r, type.text.c_str(), name, line);
            // The three colour channels are reduced to their plain average. The specular part is
            // taken off first and the colour scales only the rest. For a trans with colour 0.5 0.5
            // 0.5, specularity 0.1, transmission 0.4 and transmitted specularity 0.5, diffuse is
            // 0.9 * 0.5 = 0.45, giving rd 0.27, td 0.09, ts 0.09 and rs 0.1, 0.55 in all. The
            // fifth real is range-checked but does not enter the result.
            const double colour = (reals[0] + reals[1] + reals[2]) / 3.0;
            const double spec = reals[3];
            SceneMaterial m;
            m.optics.rs = spec;
            const double diffuse = (1.0 - spec) * colour;
            if (type.text == "trans") {
                const double trans = reals[5];
                const double tspec = reals[6];
                m.optics.rd = diffuse * (1.0 - trans);
                m.optics.td = diffuse * trans * (1.0 - tspec);
                m.optics.ts = diffuse * trans * tspec;
            } else {
                m.optics.rd = diffuse;
            }
            CheckSide(m.optics, name, line);
            materials[id.text] = m;
        } else if (type.text == "mixfunc") {
            if (strings.size() < 3)
                Fail(name, line, "mixfunc \"" + id.text + "\" needs two materials and a function");
            SceneMaterial m;
            m.mixture = true;
            // The function yields 1 where the first material applies. With Rdot positive on the
            // front side, the first string is the front material; with the sign reversed the two
            // names change places.
            if (strings[2] == "if(Rdot,1,0)") {
                m.frontName = strings[0];
                m.backName = strings[1];
            } else if (strings[2] == "if(-Rdot,1,0)") {
                m.frontName = strings[1];
                m.backName = strings[0];
            } else {
                Fail(name, line, "mixfunc \"" + id.text + "\": only the side functions "
                                 "if(Rdot,1,0) and if(-Rdot,1,0) are supported");
            }
            // Called only for the failure it may raise: a bad name is reported at the mixture
            // itself, even when no polygon uses it.
            sideOf(m.frontName, line);
            sideOf(m.backName, line);
            materials[id.text] = m;
        } else if (type.text == "polygon") {
            if (reals.size() < 9 || reals.size() % 3 != 0)
                Fail(name, line, "polygon \"" + id.text + "\" needs three reals per point and "
                                 "at least three points");
            // Must come before the table lookup, which has no entry for "void" and would report an
            // unknown material.
            if (modifier.text == "void")
                continue; // invisible
            const auto found = materials.find(modifier.text);
            if (found == materials.end())
                Fail(name, line, "polygon \"" + id.text + "\" uses the unknown material \"" +
                                     modifier.text + "\"");
            CellPolygon polygon;
            for (std::size_t i = 0; i < reals.size(); i += 3)
                polygon.points.push_back({reals[i], reals[i + 1], reals[i + 2]});
            // The optics are copied into the polygon, so redefining a material later changes only
            // the polygons that follow.
            if (found->second.mixture) {
                polygon.front = sideOf(found->second.frontName, line);
                polygon.back = sideOf(found->second.backName, line);
            } else {
                polygon.front = polygon.back = found->second.optics;
            }
            AddPolygon(scene, std::move(polygon), name, line);
        } else {
            Fail(name, line, "the primitive type \"" + type.text + "\" is not supported");
        }
    }
}

// ------------------------------------------------------------------ MGF

namespace {

struct MgfVertex {
    Vec3 p{0.0, 0.0, 0.0};
};

// One open transform context: the faces made inside it are repeated when it closes.
struct MgfTransform {
    // An index, not a pointer or iterator, since the polygon list may reallocate while the context
    // is open.
    std::size_t firstPolygon = 0;
    Vec3 shift{0.0, 0.0, 0.0};   // applied once
    Vec3 step{0.0, 0.0, 0.0};    // applied i times to copy i of the array
    int copies = 1;
};

} // namespace

void ReadMgfText(const std::string& text, const std::string& name, CellScene& scene)
{
    std::map<std::string, SideOptics> materials;
    std::map<std::string, MgfVertex> vertices;
    SideOptics current;           // the material faces get (MGF's default is black)
    std::string definingMaterial; // the material that rd, rs, td, ts lines change
    std::string definingVertex;
    std::vector<MgfTransform> transforms;

    std::istringstream in(text);
    std::string lineText;
    int line = 0;
    auto number = [&](const std::vector<std::string>& w, std::size_t i) {
        double v = 0.0;
        if (i >= w.size() || !ParseDouble(w[i], v))
            Fail(name, line, "\"" + w[0] + "\" needs a number as argument " + std::to_string(i));
        return v;
    };
    // The member pointer lets one lambda serve all four properties. The changed material is
    // written back whole under its name while a definition is open; otherwise only the current
    // material changes.
    auto setProperty = [&](double SideOptics::*member, double value) {
        CheckFraction(value, "the value", name, line);
        current.*member = value;
        if (!definingMaterial.empty())
            materials[definingMaterial] = current;
    };

    while (std::getline(in, lineText)) {
        ++line;
        if (!lineText.empty() && lineText.back() == '\r')
            lineText.pop_back();
        std::istringstream wordsIn(lineText);
        std::vector<std::string> w;
        for (std::string word; wordsIn >> word;)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string& e = w[0];
        if (e == "m") {
            // Any "m" line ends the definition in progress. After a plain recall such as "m slat",
            // a following "rd" line therefore alters the current material and leaves the stored
            // one alone.
            definingMaterial.clear();
            if (w.size() == 1) {
                current = SideOptics{};
            } else if (w.size() == 3 && w[2] == "=") {
                definingMaterial = w[1];
                current = SideOptics{};
                materials[w[1]] = current;
            } else if (w.size() == 2) {
                const auto found = materials.find(w[1]);
                if (found == materials.end())
                    Fail(name, line, "unknown material \"" + w[1] + "\"");
                current = found->second;
            } else {
                Fail(name, line, "malformed material line");
            }
        } else if (e == "rd" || e == "td") {
            setProperty(e == "rd" ? &SideOptics::rd : &SideOptics::td, number(w, 1));
        } else if (e == "rs" || e == "ts") {
            setProperty(e == "rs" ? &SideOptics::rs : &SideOptics::ts, number(w, 1));
        } else if (e == "v") {
            if (w.size() == 3 && w[2] == "=") {
                definingVertex = w[1];
                vertices[w[1]] = MgfVertex{};
            } else {
                Fail(name, line, "malformed vertex line");
            }
        } else if (e == "p") {
            if (definingVertex.empty())
                Fail(name, line, "a point outside a vertex definition");
            vertices[definingVertex].p = {number(w, 1), number(w, 2), number(w, 3)};
        } else if (e == "n") {
            // The values are dropped, but a missing or malformed number still stops the reading.
            number(w, 1), number(w, 2), number(w, 3); // normals of vertices are not used
        } else if (e == "f") {
            // The sum is checked here and not in setProperty, because properties arrive one at a
            // time. Going from rd 0.8 to td 0.5 and then rd 0.3 passes through a sum of 1.3 before
            // it settles at 0.8.
            CheckSide(current, name, line);
            CellPolygon polygon;
            polygon.front = polygon.back = current;
            for (std::size_t i = 1; i < w.size(); ++i) {
                const auto found = vertices.find(w[i]);
                if (found == vertices.end())
                    Fail(name, line, "unknown vertex \"" + w[i] + "\"");
                // The point is copied, so moving the face when a transform closes leaves the
                // vertex in the table where it was defined.
                polygon.points.push_back(found->second.p);
            }
            AddPolygon(scene, std::move(polygon), name, line);
        } else if (e == "xf") {
            if (w.size() == 1) {
                if (transforms.empty())
                    Fail(name, line, "\"xf\" closes no transform");
                // Contexts close innermost first. The copies an inner one adds lie behind the
                // outer one's firstPolygon, so the outer one repeats and shifts them as well: 4
                // inner copies inside 3 outer ones give 12.
                const MgfTransform t = transforms.back();
                transforms.pop_back();
                const std::size_t end = scene.polygons.size();
                // Checked before any copying and multiplied as double, so the product cannot wrap
                // around.
                if (static_cast<double>(end - t.firstPolygon) * t.copies > kMaxPolygons)
                    Fail(name, line, "more than " + std::to_string(kMaxPolygons) + " polygons");
                // Copy 0 is the original, so counting starts at 1 and a context without an array
                // adds nothing. The end index was taken beforehand, which keeps the loop from
                // copying its own copies.
                for (int copy = 1; copy < t.copies; ++copy)
                    for (std::size_t i = t.firstPolygon; i < end; ++i) {
                        // A copy by value is needed: push_back may reallocate the list and would
                        // invalidate a reference into it.
                        CellPolygon c = scene.polygons[i];
                        for (Vec3& p : c.points)
                            for (int k = 0; k < 3; ++k)
                                p[k] += t.step[k] * copy;
                        scene.polygons.push_back(std::move(c));
                    }
                // Runs after the copying, over originals and copies alike, so each receives the
                // shift exactly once.
                for (std::size_t i = t.firstPolygon; i < scene.polygons.size(); ++i)
                    for (Vec3& p : scene.polygons[i].points)
                        for (int k = 0; k < 3; ++k)
                            p[k] += t.shift[k];
                continue;
            }
            MgfTransform t;
            t.firstPolygon = scene.polygons.size();
            bool inArray = false;
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "-a" && !inArray) {
                    const double n = number(w, i + 1);
                    // The range is tested before the cast, since converting a double that does not
                    // fit into int is undefined.
                    if (n < 1 || n > kMaxArrayCount || n != std::floor(n))
                        Fail(name, line, "an array count must be a whole number from 1 to " +
                                             std::to_string(kMaxArrayCount));
                    t.copies = static_cast<int>(n);
                    inArray = true;
                    ++i;
                } else if (w[i] == "-t") {
                    // The place of "-t" relative to "-a" decides its meaning. In "xf -t 0 0 1 -a
                    // 10 -t 0 0.5 0" the first is the shift and the second the step, so copy 3
                    // ends up moved by 0, 1.5, 1. Repeated "-t" entries of one kind add up.
                    Vec3& target = inArray ? t.step : t.shift;
                    for (int k = 0; k < 3; ++k)
                        target[k] += number(w, i + 1 + k);
                    i += 3;
                } else {
                    Fail(name, line, "the transform \"" + w[i] + "\" is not supported (only -t "
                                     "and one -a)");
                }
            }
            // Pushed only after the whole line has been read; an "xf" with arguments opens a
            // context and a bare "xf" closes the latest one.
            transforms.push_back(t);
        } else if (e == "o" || e == "c" || e == "cxy" || e == "cspec" || e == "cct" ||
                   e == "cmix" || e == "ed" || e == "ir" || e == "sides") {
            // object names, colours and emission do not change the traced energy
        } else {
            Fail(name, line, "the entity \"" + e + "\" is not supported");
        }
    }
    if (!transforms.empty())
        Fail(name, line, "a transform is not closed at the end of the file");
}

// The path doubles as the name shown in the parsers' messages. The caller picks the format through
// mgf; neither the file's ending nor its content is examined. An empty file adds no polygons and
// raises no error.
void ReadSceneFile(const std::string& path, bool mgf, CellScene& scene)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SceneError("cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (mgf)
        ReadMgfText(text.str(), path, scene);
    else
        ReadSceneText(text.str(), path, scene);
}

} // namespace lvxscat
