/*
 * Turns a solved conduction model into the bytes of a KALDE model file and writes them to disk.
 * Bytes appends little-endian fields to one growing buffer, and ObjectWriter puts class headers
 * into that same buffer, so the order of the calls is the file layout. ModelArchiveBytes first
 * derives the bounding box and the warmest and coldest film conditions, then writes header,
 * shapes, glazing systems, materials, conditions, flux tags and U-factor lists in turn.
 * SaveModelArchive builds the whole buffer before it touches the disk, then replaces the target
 * through a temporary file.
 */
#include "ModelArchive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

namespace kalde {
namespace {

// The low byte is 0x30 = 48, the file version; the high byte 0xBB also marks the words that open
// several records below.
constexpr std::uint16_t kFileVersion = 0xBB30;
constexpr int kCases = 2; // the U-factor case and the condensation case
constexpr std::uint16_t kLengthProjectedY = 2;

// Integers are split by shifts, so the output is little-endian whatever the host's byte order.
// Each writer returns the object, and a chained call appends its fields from left to right.
class Bytes {
public:
    std::vector<std::uint8_t> data;

    Bytes& W(std::uint16_t v)
    {
        data.push_back(static_cast<std::uint8_t>(v));
        data.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Bytes& D(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& Q(std::int64_t v)
    {
        // Going through the unsigned type keeps the bit pattern and makes the shift well defined
        // for negative values too.
        const auto u = static_cast<std::uint64_t>(v);
        return D(static_cast<std::uint32_t>(u)).D(static_cast<std::uint32_t>(u >> 32));
    }
    // Narrows to a 32-bit float, so about seven significant digits survive.
    Bytes& F(double v) { return D(std::bit_cast<std::uint32_t>(static_cast<float>(v))); }
    // A string as the class library stores wide text: FF FE, the length, UTF-16LE units. The
    // names here are ASCII; anything else is stored as '?'.
    Bytes& S(const std::string& s)
    {
        // The cap keeps the 16-bit length below 0xFFFF. Lengths under 255 take one byte, longer
        // ones an 0xFF byte and then 16 bits: 300 characters give FF FE FF, FF, 2C 01.
        const std::size_t n = std::min<std::size_t>(s.size(), 0xFFFE);
        data.push_back(0xFF);
        W(0xFFFE);
        if (n < 0xFF) {
            data.push_back(static_cast<std::uint8_t>(n));
        } else {
            data.push_back(0xFF);
            W(static_cast<std::uint16_t>(n));
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Without the unsigned cast, a byte from 0x80 up could be negative and pass the ASCII
            // test. The test works byte by byte, so a character of two UTF-8 bytes becomes two
            // question marks and the length still matches.
            const unsigned char c = static_cast<unsigned char>(s[i]);
            W(c < 0x80 ? c : '?');
        }
        return *this;
    }
    Bytes& Points(const std::vector<Point>& points)
    {
        W(static_cast<std::uint16_t>(points.size()));
        for (const Point& p : points)
            F(p.x).F(p.y);
        return *this;
    }
};

// Objects in the class library's persistent-object format: the first object of a class
// carries its schema and name, later ones refer to it by index; every object takes an index.
class ObjectWriter {
public:
    explicit ObjectWriter(Bytes& b) : b_(b) {}
    void Header(const std::string& cls, std::uint16_t schema)
    {
        // Classes and objects draw on one index sequence. The first CPolyMaterial takes 1 for its
        // class and 2 for itself, the second writes 0x8001 and takes 3, and a CPolyBC after it
        // gets class index 4. Every object must therefore pass through the same writer, in file
        // order.
        const auto it = classes_.find(cls);
        if (it == classes_.end()) {
            b_.W(0xFFFF).W(schema).W(static_cast<std::uint16_t>(cls.size()));
            b_.data.insert(b_.data.end(), cls.begin(), cls.end());
            classes_[cls] = next_++;
        } else {
            b_.W(static_cast<std::uint16_t>(0x8000 | it->second));
        }
        ++next_;
    }

private:
    // Held by reference: the buffer must outlive the writer, and headers land between the fields
    // written directly to it.
    Bytes& b_;
    std::map<std::string, std::uint32_t> classes_;
    std::uint32_t next_ = 1;
};

void GlazingRecord(Bytes& b, const ModelGlazingSystem& g, int index, double tIn, double tOut, double hIn,
                   double hOut)
{
    // Only the layer count is written, not the gap count. The loops below mix these counts with
    // the vectors' own sizes, so conductivity must be as long as thickness, and gapConductivity as
    // long as gapWidth, or all later fields shift.
    const std::size_t layers = g.thickness.size(), gaps = g.gapWidth.size();
    b.W(0xBB15).D(static_cast<std::uint32_t>(g.id)).W(static_cast<std::uint16_t>(index)).S(g.name);
    b.W(static_cast<std::uint16_t>(layers));
    b.F(g.uCenter).F(g.uCenter);
    b.F(hIn).F(hIn).F(hOut).F(hOut);
    for (int i = 0; i < 4; ++i) // the convective and radiative shares are not modelled here
        b.F(0).F(0);
    b.F(tIn).F(tIn).F(tOut).F(tOut);
    b.F(0).F(0);
    for (std::size_t i = 0; i < layers; ++i)
        b.D(0);
    for (std::size_t i = 0; i < layers; ++i)
        b.S("Layer " + std::to_string(i + 1));
    for (double t : g.thickness)
        b.F(t);
    for (double k : g.conductivity)
        b.F(k);
    for (std::size_t i = 0; i < layers; ++i)
        b.F(0).F(0); // surface temperatures
    for (std::size_t i = 0; i < layers; ++i)
        b.F(0.84).F(0.84);
    for (std::size_t i = 0; i < gaps; ++i)
        b.D(1);
    for (double w : g.gapWidth)
        b.F(w);
    for (double k : g.gapConductivity)
        b.F(k);
    for (std::size_t i = 0; i < gaps; ++i)
        b.S("Gas");
    b.D(0);          // carried value
    b.W(0);          // orientation
    b.W(0);          // nominal thickness flag
    b.S("").S("");   // condition names: built by the reader
    b.W(0);          // nested list follows
    b.W(0);          // flags
    b.W(1).W(1);     // condition kinds
    b.S("");
    b.F(0).F(0);
    for (std::size_t i = 0; i < layers; ++i)
        b.W(0);
    b.F(0).F(0).F(0).F(0);
    b.W(0).W(0);
    b.F(0).F(0).F(0).F(0).F(1.0);
    for (std::size_t i = 0; i < layers; ++i)
        b.F(0).F(0).F(0).F(0).F(0);
    b.F(0);
    b.W(9);
    for (std::size_t i = 0; i < gaps; ++i)
        b.F(0);
    b.W(0); // no nested glazing systems
    for (std::size_t i = 0; i < gaps; ++i) {
        b.F(g.gapWidth[i]).F(0).F(0).F(0);
        // one pure gas of the gap's conductivity
        b.W(0xBB02).S("Gas").W(0).D(1).D(1).D(2).S("Gas");
        for (int k = 0; k < 11; ++k)
            b.F(k == 0 ? 1.0 : 0.1 * k);
        b.W(0).F(0);
    }
}

} // namespace

std::vector<std::uint8_t> ModelArchiveBytes(const ConductionModel& model, const SolveResult& result,
                                            const std::string& writerVersion)
{
    Bytes b;
    ObjectWriter objects(b);
    // The start values lie beyond any real coordinate, so the first point replaces all four.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const ModelPolygon& p : model.polygons)
        for (const Point& q : p.points) {
            x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
        }
    double tIn = 0, tOut = 0, hIn = 0, hOut = 0;
    bool first = true;
    for (const ModelBoundaryCondition& c : model.conditions) {
        if (!c.IsFilm())
            continue;
        // The warmest film is taken as the inside, the coldest as the outside. Films of 20 degrees
        // with h 8 and -10 degrees with h 25 give tIn 20, hIn 8, tOut -10, hOut 25. The first flag
        // matters because the start value 0 would otherwise win over films that are all below
        // zero. On equal temperatures the earlier condition stays.
        if (first || c.temperature > tIn) { tIn = c.temperature; hIn = c.h; }
        if (first || c.temperature < tOut) { tOut = c.temperature; hOut = c.h; }
        first = false;
    }
    // The current time goes into the header, so two runs on the same model can differ in these
    // bytes.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();

    // ---- header
    b.W(kFileVersion);
    // Extents are cut to whole units and are at least 1: 57.9 is stored as 57.
    b.D(static_cast<std::uint32_t>(std::max(1.0, x1 - x0))).D(static_cast<std::uint32_t>(std::max(1.0, y1 - y0)));
    b.F(x0).F(y0).S("").W(0).W(0).F(0).F(0).F(1.0).F(1.0);
    b.W(1 | (1 << 1)); // results flag, results current
    b.F(x0).F(y0).W(kLengthProjectedY);
    b.F(1.0);
    b.W(0);                            // model unit system
    b.W(0).W(0).W(0).F(0).W(0).W(0); // SI, options
    b.W(0);                            // gap cavity flag
    b.W(0);                            // numbered case files
    b.Q(now).Q(now);
    for (int i = 0; i < 4; ++i)
        b.S("");
    b.S("|Version " + writerVersion + "|||" + model.comment);
    b.S(model.crossSectionType);
    b.W(0);
    b.W(0);
    b.F(0).F(-9.81).F(0).W(1);
    b.D(kCases);
    for (int i = 0; i < kCases; ++i)
        b.F(0);

    // ---- shapes: the polygons (a glazing system's glass as its glass polygon), then the
    // boundary segments
    auto glazingOf = [&](int polygonId) {
        // Returns the 1-based position in glazingSystems, the same number GlazingRecord is given
        // below, or 0 for a polygon without glazing.
        for (std::size_t g = 0; g < model.glazingSystems.size(); ++g)
            if (model.glazingSystems[g].polygonId == polygonId)
                return static_cast<int>(g) + 1;
        return 0;
    };
    // Polygons and segments form one list under one count, polygons first.
    b.W(static_cast<std::uint16_t>(model.polygons.size() + model.segments.size()));
    for (const ModelPolygon& p : model.polygons) {
        const ModelMaterial& m = model.materials[p.material];
        const int glazing = glazingOf(p.id);
        // The glazing number sits in the high byte above the constant 3: the second system gives
        // 0x0203.
        const std::uint16_t kind = glazing > 0 ? static_cast<std::uint16_t>((glazing << 8) | 3) : 0;
        objects.Header("CPolyMaterial", 2);
        b.W(0xBB0E).S(m.name).W(kind).W(1);
        // A cavity is stored with conductivity 0, as in the material list; its solved equivalent
        // conductivity is not written.
        b.Points(p.points).F(m.cavity ? 0.0 : m.conductivity).F(0).F(0).F(0).W(0).D(0).W(0);
        b.W(static_cast<std::uint16_t>(p.id)).W(0).W(0xFFFF).W(0);
    }
    // Segment numbers continue after the polygon count, so with 5 polygons the first segment gets
    // 6. The model's own segment ids are not used.
    std::uint16_t segmentId = static_cast<std::uint16_t>(model.polygons.size());
    for (const ModelSegment& s : model.segments) {
        const ModelBoundaryCondition& c = model.conditions[s.condition];
        objects.Header("CPolyBC", 2);
        b.W(0xBB09).S(c.name).S(s.tag).D(0).W(0).D(0);
        b.Points({s.a, s.b});
        b.W(0).F(0).F(0).W(0).F(s.emissivity).F(c.temperature).W(++segmentId);
        b.D(0).D(0).W(0).W(0).S("");
    }

    // ---- glazing systems, snap settings, gases
    b.W(static_cast<std::uint16_t>(model.glazingSystems.size()));
    for (std::size_t g = 0; g < model.glazingSystems.size(); ++g) {
        objects.Header("CGlazingSystem", 1);
        GlazingRecord(b, model.glazingSystems[g], static_cast<int>(g) + 1, tIn, tOut, hIn, hOut);
    }
    b.W(0xBB01).W(1).W(2).W(3).W(4).W(5).W(6).F(1).F(2).F(3).F(4).F(5);
    b.S("Air").W(0).D(0xFFFFFFFFu).D(0); // the end of the gas list

    // ---- materials and conditions, each list ended by its end record
    for (const ModelMaterial& m : model.materials)
        b.S(m.name).F(m.cavity ? 0.0 : m.conductivity).F(0.9).D(0x808080).W(0);
    // The lists carry no count, so this record ends them, with -1 in the place of the
    // conductivity. It repeats the field layout of the entries, and a field added to them must be
    // added here too; the same holds for the conditions.
    b.S("").F(-1).F(0).D(0).W(0);
    for (const ModelBoundaryCondition& c : model.conditions)
        b.S(c.name).W(static_cast<std::uint16_t>(c.type)).F(c.h).F(0).F(c.temperature).D(0);
    b.S("").W(0).F(-1).F(0).F(0).D(0);

    // ---- result cases: flux tags, no mesh
    for (int i = 0; i < kCases; ++i) {
        b.W(1);
        const std::string marker = "FluxTagNodeData";
        // Written by hand, but the same bytes S would produce: FF FE FF, the length 15, then
        // 16-bit units.
        b.data.insert(b.data.end(), {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(marker.size())});
        for (char c : marker)
            b.W(static_cast<std::uint8_t>(c));
        b.W(0xBB01).D(static_cast<std::uint32_t>(result.tags.size()));
        // Node numbers of the file: the tags' nodes numbered from 1 in order of appearance, so
        // that they fit the record's 16 bits whatever the mesh size.
        std::map<int, int> number;
        for (const TagResult& t : result.tags) {
            b.W(0xBB01).S(t.tag).D(static_cast<std::uint32_t>(t.nodes.size()));
            for (const TagNode& n : t.nodes) {
                // The size is read before the insertion, so a new node gets the next number and a
                // known one keeps its own: nodes 812, 40, 812 become 1, 2, 1. The map starts
                // afresh for each case, which gives both cases the same numbers.
                const int id = number.try_emplace(n.node, static_cast<int>(number.size()) + 1).first->second;
                // Checked before the cast to 16 bits, which would otherwise wrap and merge
                // distinct nodes.
                if (id > 0xFFFF)
                    throw ModelError("the tags hold more than 65535 nodes; lower the mesh level");
                b.W(static_cast<std::uint16_t>(id)).W(n.segmentStart ? 1 : 0);
                b.F(n.x).F(n.y).F(n.temperature);
            }
        }
        b.W(0); // no results mesh
    }

    // ---- U-factor lists
    for (int i = 0; i < kCases; ++i) {
        b.W(0xBB01).W(kLengthProjectedY).W(static_cast<std::uint16_t>(result.tags.size()));
        for (const TagResult& t : result.tags) {
            // The second case's entries refer back to the class index set in the first.
            objects.Header("CUValueEntry", 1);
            double xLength = 0.0;
            for (const ModelSegment& s : model.segments)
                if (s.tag == t.tag)
                    xLength += std::fabs(s.b.x - s.a.x);
            // The result holds no x projection, so it is summed here from the tag's segments, with
            // absolute values so that opposite directions do not cancel. One segment from (0, 0)
            // to (30, 40) gives 30, 40 and 50 for the three lengths. The U-factors themselves are
            // not stored.
            b.W(0xBB03).S(t.tag).F(t.heatFlow).F(xLength).F(t.projectedLength).F(t.totalLength);
            b.F(0).F(0).F(0).F(0).F(0).F(t.deltaT).W(kLengthProjectedY);
        }
    }
    return b.data;
}

void SaveModelArchive(const std::string& path, const ConductionModel& model, const SolveResult& result,
                      const std::string& writerVersion)
{
    // A model that cannot be encoded throws here, before any file is opened.
    const std::vector<std::uint8_t> bytes = ModelArchiveBytes(model, result, writerVersion);
    const std::string temp = path + ".saving";
    {
        // The inner block closes the stream before the rename, so that buffered bytes are flushed
        // and no open handle blocks the move.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw ModelError("cannot write the model file " + path);
    }
    std::error_code ec;
    // The error-code form lets a failure surface as ModelError, like the write failure above.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // This overwrites ec, which is harmless since the branch is already taken; a failed
        // removal is ignored and the original failure is reported.
        std::filesystem::remove(temp, ec);
        throw ModelError("cannot write the model file " + path);
    }
}

} // namespace kalde
