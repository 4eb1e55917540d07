/*
 * Turns ring descriptions (centre theta, upper bound, patch count) into a basis with one lambda
 * per patch, and converts between patch numbers and directions. LoadStandard takes its rings from
 * tables shared by the whole process; when those hold another type, LoadBasisDefinitionFile finds
 * the file, ParseBasisDefinitionText checks it ring by ring, and Build derives the basis. The
 * shared tables hold one type at a time, so switching between types reads a file at each switch.
 * Build copies what it is given, so a finished basis does not change when the tables are replaced
 * or reset.
 */
#include "glzsys/bsdf/AngleBasis.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/LibraryFileCheck.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "glzsys/bsdf/NumberText.h"
#include "platform/paths/Paths.h"
#include "base/xml/XmlWriter.h"

namespace {

using fenrik::bsdf_text::Trim;
using fenrik::bsdf_text::WholeInt;
using fenrik::bsdf_text::WholeNumber;

// The value of pi the lambdas have always been computed with; kept so that stored results
// and files stay comparable.
constexpr double kPi = 3.141592654;
// Factor from degrees to radians; angles are kept in degrees everywhere and converted only inside
// SinSquared.
constexpr double kDegree = kPi / 180.0;
// Settings section in which a definition file's path is both looked up and remembered, so the two
// sides must use the same name.
constexpr const char* kSection = "FENRIK7";

// The projected solid angle between two thetas is pi times the difference of these values. For 0
// and 90 degrees that is pi * (1 - 0), the whole hemisphere.
double SinSquared(double degrees)
{
    const double s = std::sin(degrees * kDegree);
    return s * s;
}

// The ring tables of the last standard type read, shared by every caller.
struct StandardTables {
    // Needed besides type because type 0 is the full basis, so a zero there cannot mean that
    // nothing is loaded.
    bool haveType = false;
    int type = 0;
    int ringCount = 0;
    std::vector<double> thetas;
    std::vector<double> upperBounds;
    std::vector<int> patchCounts;
    // Counts attempts, failed ones included; a failed load clears the other members but carries
    // this one over.
    int fileReads = 0;
};

// The function-local static is built on the first call, so callers do not depend on the
// initialisation order of other globals.
StandardTables& Tables()
{
    static StandardTables tables;
    return tables;
}

// Whether the line holds the start tag of the element: "<name" followed by '>', '/' or a blank.
std::size_t FindStartTag(const std::string& line, const std::string& name)
{
    // The character after the name decides: searching for Theta in a line with "<ThetaBounds>"
    // finds the prefix, sees 'B' and goes on searching. A name that ends the line is no match
    // either, since its '>' would be on another line.
    const std::string open = "<" + name;
    for (std::size_t at = line.find(open); at != std::string::npos; at = line.find(open, at + 1)) {
        const std::size_t next = at + open.size();
        if (next < line.size() && (line[next] == '>' || line[next] == '/' || line[next] == ' ' ||
                                   line[next] == '\t'))
            return at;
    }
    return std::string::npos;
}

// The text between the first '>' after the tag name and the next '<' on the line.
std::string TagValue(const std::string& line, std::size_t tagAt)
{
    // A value has to stand on the line of its start tag. Without a '>' the result is empty;
    // without a following '<' the value runs to the end of the line.
    const std::size_t close = line.find('>', tagAt);
    if (close == std::string::npos)
        return {};
    const std::size_t end = line.find('<', close + 1);
    return line.substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1);
}

std::string BasisFilePath(int basisType)
{
    // A path stored in the settings wins; the installed data folder is used only when the setting
    // is empty or absent.
    const std::string key = GetBasisSettingKey(basisType);
    std::string path = RunningProgram().m_IniFile.GetString(kSection, key, "");
    if (path.empty())
        path = (fenrik::paths::InstalledDataFolder() / GetBasisFileName(basisType)).string();
    return path;
}

} // namespace

// ---------------------------------------------------------------- AngleBasis

void AngleBasis::Build(int basisType, int rings, const double* ringThetas,
                       const int* ringPatchCounts, const double* ringUpperBounds)
{
    // A negative count is treated as zero and gives an empty basis. The three arrays must not be
    // this basis's own vectors, because those are overwritten before the loop reads the bounds.
    if (rings < 0)
        rings = 0;
    ringCount = rings;
    type = basisType;
    thetas.assign(ringThetas, ringThetas + rings);
    patchCounts.assign(ringPatchCounts, ringPatchCounts + rings);
    patchTotal = 0;
    for (int n : patchCounts)
        patchTotal += n;

    upperBounds.assign(static_cast<std::size_t>(rings), 0.0);
    lambdas.clear();
    lambdas.reserve(static_cast<std::size_t>(patchTotal));
    for (int j = 0; j < rings; ++j) {
        // Without given bounds, neighbouring rings meet halfway: centres 0 and 10 put the end of
        // ring 0 and the start of ring 1 at 5 degrees.
        double lower = 0.0;
        if (j > 0)
            lower = ringUpperBounds ? ringUpperBounds[j - 1] : (thetas[j - 1] + thetas[j]) / 2.0;
        double upper;
        if (j == rings - 1)
            upper = 90.0;
        else
            upper = ringUpperBounds ? ringUpperBounds[j] : (thetas[j] + thetas[j + 1]) / 2.0;
        // A given bound is stored as it came, also for the last ring, whose lambda is computed up
        // to 90 regardless. FindPatch does not read the last ring's bound.
        upperBounds[static_cast<std::size_t>(j)] = ringUpperBounds ? ringUpperBounds[j] : upper;
        const int n = patchCounts[static_cast<std::size_t>(j)];
        // The ring's projected solid angle is shared equally by its patches. A first ring from 0
        // to 5 degrees with one patch gets 0.0076 * pi = 0.0239; a ring from 5 to 15 degrees with
        // 8 patches gets 0.0594 * pi / 8 = 0.0233 for each.
        const double lambda = (SinSquared(upper) - SinSquared(lower)) * (kPi / n);
        for (int k = 0; k < n; ++k)
            lambdas.push_back(lambda);
    }
}

bool AngleBasis::LoadStandard(int basisType)
{
    StandardTables& tables = Tables();
    // Only a change of type, or tables that were never filled or were forgotten, leads to the
    // file; otherwise the stored rings are used again.
    if (!tables.haveType || tables.type != basisType) {
        int rings = 0;
        std::vector<double> t, u;
        std::vector<int> n;
        // Counted before the attempt, so a missing or unusable file counts as well.
        ++tables.fileReads;
        if (!LoadBasisDefinitionFile(basisType, rings, t, u, n)) {
            // Building from another type's tables would give a wrong basis under this type's
            // name: forget the tables, so the next call tries the file again.
            tables = StandardTables{false, 0, 0, {}, {}, {}, tables.fileReads};
            return false;
        }
        // The tables are filled only after a successful load, so they never mix the rings of two
        // types.
        tables.haveType = true;
        tables.type = basisType;
        tables.ringCount = rings;
        tables.thetas = std::move(t);
        tables.upperBounds = std::move(u);
        tables.patchCounts = std::move(n);
    }
    Build(basisType, tables.ringCount, tables.thetas.data(), tables.patchCounts.data(),
          tables.upperBounds.data());
    return true;
}

bool AngleBasis::Equals(const AngleBasis& other) const
{
    // Upper bounds and lambdas are not compared: two bases that differ only in their ring limits
    // count as equal.
    return ringCount == other.ringCount && patchTotal == other.patchTotal && type == other.type &&
           thetas == other.thetas && patchCounts == other.patchCounts;
}

void AngleBasis::GetPatchPhis(double* out) const
{
    // The caller provides room for patchTotal values. Ring 0 gets exactly one azimuth whatever its
    // patch count says, so the basis must start with the single normal patch.
    if (patchTotal <= 0)
        return;
    int p = 0;
    out[p++] = 0.0;
    for (int r = 1; r < ringCount; ++r) {
        // The division below is between integers: with 16 patches, patch 1 gets 360 / 16 = 22 and
        // not 22.5. FindPatch works with the exact centres, so the two can differ by less than a
        // degree.
        const int n = patchCounts[static_cast<std::size_t>(r)];
        for (int k = 0; k < n; ++k)
            out[p++] = static_cast<double>((360 * k) / n);
    }
}

std::vector<double> AngleBasis::GetPatchPhis() const
{
    std::vector<double> phis(static_cast<std::size_t>(patchTotal > 0 ? patchTotal : 0));
    GetPatchPhis(phis.data());
    return phis;
}

double AngleBasis::GetPatchTheta(int patch) const
{
    if (patch < 0 || patch >= patchTotal)
        return 0.0;
    // Running number of the first patch after ring r. With counts 1 and 8, patch 8 is not below 1
    // but is below 9, so it lies in ring 1.
    int first = 0;
    for (int r = 0; r < ringCount; ++r) {
        first += patchCounts[static_cast<std::size_t>(r)];
        if (patch < first)
            return thetas[static_cast<std::size_t>(r)];
    }
    // Reached only when patchTotal exceeds the sum of the patch counts, which is possible because
    // the members are public.
    return 0.0;
}

double AngleBasis::GetRingLowerBound(int ring) const
{
    // A ring number outside the basis also gives 0, so the result alone does not tell it from ring
    // 0.
    if (ring <= 0 || ring >= ringCount)
        return 0.0;
    return upperBounds[static_cast<std::size_t>(ring - 1)];
}

int AngleBasis::GetRingFirstPatch(int ring) const
{
    // A ring number past the end gives the sum of all patch counts, and a negative one gives 0.
    int first = 0;
    for (int r = 0; r < ring && r < ringCount; ++r)
        first += patchCounts[static_cast<std::size_t>(r)];
    return first;
}

int AngleBasis::FindPatch(double theta, double phi) const
{
    // The range test is written as a negation so that a NaN theta fails it. An infinite phi would
    // become NaN in fmod and could not be converted to a patch number.
    if (ringCount <= 0 || !(theta >= 0.0 && theta <= 90.0) || !std::isfinite(phi))
        return -1;
    // The last ring is the default: it takes everything from the bound below it up to and
    // including 90.
    int ring = ringCount - 1;
    for (int r = 0; r < ringCount - 1; ++r) {
        // The strict comparison gives a theta exactly on a bound to the ring above it.
        if (theta < upperBounds[static_cast<std::size_t>(r)]) {
            ring = r;
            break;
        }
    }
    const int n = patchCounts[static_cast<std::size_t>(ring)];
    const int first = GetRingFirstPatch(ring);
    // A ring with one patch covers the full circle, so its azimuth does not matter.
    if (ring == 0 || n <= 1)
        return first;
    // fmod keeps the sign of phi, so -10 stays -10 here and becomes 350 with the correction below.
    double azimuth = std::fmod(phi, 360.0);
    if (azimuth < 0.0)
        azimuth += 360.0;
    // Patch k is centred on 360 k / n; its lower edge belongs to it.
    int k = static_cast<int>(std::floor(azimuth * n / 360.0 + 0.5));
    // The upper half-width before 360 belongs to patch 0. With 8 patches, azimuth 350 gives
    // floor(7.78 + 0.5) = 8, which wraps to 0.
    if (k >= n)
        k -= n;
    return first + k;
}

// ---------------------------------------------------------------- type texts

std::string GetBasisXmlName(int basisType)
{
    // GetBasisTypeFromXmlName compares against these texts, so changing one also changes which
    // names are recognised when read.
    switch (basisType) {
    case AngleBasis::kFull: return "VARN/Klems Full";
    case AngleBasis::kHalf: return "VARN/Klems Half";
    case AngleBasis::kQuarter: return "VARN/Klems Quarter";
    default: return "Custom";
    }
}

std::string GetBasisSettingKey(int basisType)
{
    // Paths remembered by LoadBasisDefinitionFile are stored under these keys; a renamed key would
    // no longer find them.
    switch (basisType) {
    case AngleBasis::kFull: return "F6BasisStandard";
    case AngleBasis::kHalf: return "F6BasisHalf";
    case AngleBasis::kQuarter: return "F6BasisQuarter";
    default: return "Custom";
    }
}

std::string GetBasisFileName(int basisType)
{
    switch (basisType) {
    case AngleBasis::kFull: return "f6_full_basis.xml";
    case AngleBasis::kHalf: return "f6_half_basis.xml";
    case AngleBasis::kQuarter: return "f6_quarter_basis.xml";
    default: return "Custom.xml";
    }
}

int GetBasisTypeFromXmlName(const std::string& name)
{
    // Only A to Z are changed, so the comparison does not depend on the locale.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string n = lower(name);
    // Relies on the three standard types being consecutive numbers from kFull to kQuarter.
    for (int t = AngleBasis::kFull; t <= AngleBasis::kQuarter; ++t)
        if (n == lower(GetBasisXmlName(t)))
            return t;
    return AngleBasis::kCustom;
}

// ---------------------------------------------------------------- definition files

int ParseBasisDefinitionText(const std::string& text, int& ringCount, std::vector<double>& thetas,
                             std::vector<double>& upperBounds, std::vector<int>& patchCounts,
                             std::string& error)
{
    // The text is scanned by lines, not parsed as XML: an element is seen only if its start tag
    // and value share a line, and one line supplies at most one value.
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    // Rings are collected in locals, so an error in a later ring leaves the caller's outputs as
    // they were.
    std::vector<double> t, u;
    std::vector<int> n;
    int total = 0;
    std::size_t i = 0;
    while (true) {
        // Next ring: the next line with the block's start tag.
        while (i < lines.size() && FindStartTag(lines[i], "AngleBasisBlock") == std::string::npos)
            ++i;
        if (i >= lines.size())
            break;
        // Steps past the line with the block's tag; otherwise the inner loop would stop at once on
        // the same tag.
        ++i;
        const int ring = static_cast<int>(t.size());
        bool haveTheta = false, haveBound = false, haveCount = false;
        double theta = 0.0, bound = 0.0;
        int count = 0;
        // Each value is the first of its kind before the next block starts.
        for (; i < lines.size() && FindStartTag(lines[i], "AngleBasisBlock") == std::string::npos;
             ++i) {
            const std::string& line = lines[i];
            std::size_t at;
            if (!haveTheta && (at = FindStartTag(line, "Theta")) != std::string::npos) {
                if (!WholeNumber(TagValue(line, at), theta)) {
                    error = "ring " + std::to_string(ring + 1) + ": Theta is not a number";
                    return 0;
                }
                haveTheta = true;
            } else if (!haveBound && (at = FindStartTag(line, "Bound")) != std::string::npos) {
                if (!WholeNumber(TagValue(line, at), bound)) {
                    error = "ring " + std::to_string(ring + 1) + ": Bound is not a number";
                    return 0;
                }
                haveBound = true;
            } else if (!haveCount && (at = FindStartTag(line, "nPhis")) != std::string::npos) {
                if (!WholeInt(TagValue(line, at), count)) {
                    error = "ring " + std::to_string(ring + 1) + ": nPhis is not a whole number";
                    return 0;
                }
                haveCount = true;
            }
        }
        // Checked once the block has ended, because the three elements may come in any order.
        if (!haveTheta || !haveBound || !haveCount) {
            error = "ring " + std::to_string(ring + 1) + " lacks " +
                    (!haveTheta ? "Theta" : !haveBound ? "Bound" : "nPhis");
            return 0;
        }
        if (ring >= kMaxBasisRings) {
            error = "more than " + std::to_string(kMaxBasisRings) + " rings";
            return 0;
        }
        // Centres must rise strictly, and a centre may not lie below the previous ring's bound:
        // after a bound of 5, a theta of 4 is refused.
        if (theta < 0.0 || theta > 90.0 || bound < theta || bound > 90.0 ||
            (ring > 0 && (theta <= t.back() || theta < u.back()))) {
            error = "ring " + std::to_string(ring + 1) + ": Theta or Bound out of order or range";
            return 0;
        }
        // The limit is compared by subtraction because total + count could overflow for a huge
        // count. With 2400 patches so far, the next ring may have at most 100.
        if (count < 1 || count > kMaxBasisPatches - total) {
            error = "ring " + std::to_string(ring + 1) + ": nPhis out of range";
            return 0;
        }
        // A ring of no width would have patches of no solid angle.
        if (bound <= (ring > 0 ? u.back() : 0.0)) {
            error = "ring " + std::to_string(ring + 1) + ": Bound not above the ring's lower bound";
            return 0;
        }
        // GetPatchPhis and FindPatch treat ring 0 as a single patch, so any other first ring is
        // refused here.
        if (ring == 0 && !IsNormalPatch(theta, count)) {
            error = "ring 1 is not the one patch around the normal (Theta 0, nPhis 1)";
            return 0;
        }
        total += count;
        t.push_back(theta);
        u.push_back(bound);
        n.push_back(count);
    }
    if (t.empty()) {
        error = "no AngleBasisBlock";
        return 0;
    }
    ringCount = static_cast<int>(t.size());
    thetas = std::move(t);
    upperBounds = std::move(u);
    patchCounts = std::move(n);
    return 1;
}

int LoadBasisDefinitionFile(int basisType, int& ringCount, std::vector<double>& thetas,
                            std::vector<double>& upperBounds, std::vector<int>& patchCounts)
{
    std::string path = BasisFilePath(basisType);
    bool chosen = false;
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined is handled like a
    // missing file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (RunningProgram().m_bBatchRunning) {
            // Nobody can answer a file dialog in a batch run.
            ShowMessage("Basis definition file is not located at default location: " + path);
            AddInfoToDefaultLog("LoadBasisDefinitionFile: no basis definition file at " + path);
            return 0;
        }
        ShowMessage("Basis definition file is not located at default location. Please select "
                    "basis file.");
        std::string candidate = path;
        while (true) {
            // The dialog returns until an existing file is picked or the user cancels; only
            // cancelling ends the loop without a file.
            if (!BrowseForDatabase(candidate, ".*")) {
                AddInfoToDefaultLog("LoadBasisDefinitionFile: basis file selection cancelled");
                return 0;
            }
            if (std::filesystem::is_regular_file(candidate, ec)) {
                path = candidate;
                break;
            }
        }
        chosen = true;
    }

    // Applies to the default file and to a chosen one alike, before any of the content is read.
    if (const std::string problem = LibraryFileProblem(path); !problem.empty()) {
        ShowMessage("Basis definition file " + path + " cannot be read: " + problem);
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ShowMessage("Basis definition file " + path + " cannot be read.");
        return 0;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string error;
    if (!ParseBasisDefinitionText(content.str(), ringCount, thetas, upperBounds, patchCounts,
                                  error)) {
        ShowMessage("Basis definition file " + path + " is not usable: " + error + ".");
        return 0;
    }
    // A chosen file is remembered only once it proved usable, so a wrong choice is asked
    // again next time.
    if (chosen)
        RunningProgram().m_IniFile.SetString(kSection, GetBasisSettingKey(basisType), path);
    return 1;
}

void ResetStandardBasisTables()
{
    // Also sets the read counter back to 0, unlike a failed load. Bases built earlier keep their
    // own copies.
    Tables() = StandardTables{};
}

int GetStandardBasisFileReads()
{
    return Tables().fileReads;
}

// ---------------------------------------------------------------- writing

void WriteAngleBasisBlock(std::FILE* file, const std::string& basisName, int ringCount,
                          const double* thetas, const double* upperBounds, const int* patchCounts)
{
    XmlWriteOpenTag(file, "AngleBasis", 4, true);
    XmlWriteElement(file, "AngleBasisName", basisName, 5, true);
    for (int j = 0; j < ringCount; ++j) {
        XmlWriteOpenTag(file, "AngleBasisBlock", 5, true);
        XmlWriteDoubleElement(file, "Theta", thetas[j], 6, true);
        XmlWriteIntElement(file, "nPhis", patchCounts[j], 6, true);
        XmlWriteOpenTag(file, "ThetaBounds", 6, true);
        // Each ring starts where the one before it ends, so only upper bounds need to be passed
        // in. All three arrays must hold ringCount entries.
        XmlWriteDoubleElement(file, "LowerTheta", j == 0 ? 0.0 : upperBounds[j - 1], 7, true);
        XmlWriteDoubleElement(file, "UpperTheta", upperBounds[j], 7, true);
        XmlWriteCloseTag(file, "ThetaBounds", 6, true);
        XmlWriteCloseTag(file, "AngleBasisBlock", 5, true);
    }
    XmlWriteCloseTag(file, "AngleBasis", 4, true);
}

void WriteAngleBasisBlock(std::FILE* file, const std::string& basisName, const AngleBasis& basis)
{
    WriteAngleBasisBlock(file, basisName, basis.ringCount, basis.thetas.data(),
                         basis.upperBounds.data(), basis.patchCounts.data());
}
