/*
 * Loads a layer's BSDF XML file into matrix sets ordered by wavelength, and picks or mixes those
 * sets for a requested wavelength. LoadBsdfLayerFile groups the file's blocks into bands, refuses
 * incomplete or impossible data, adds the open share and then expands each band to its
 * wavelengths. PickBsdfWavelength makes the choice for both interpolation functions and relies on
 * the ascending order that loading establishes. Wavelengths are in micrometres once loaded.
 */
#include "glzsys/bsdf/BsdfLayerFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "base/MessageRoutines.h"
#include "base/ProgressDlg.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "glzsys/bsdf/NumberText.h"

namespace {

// Changes only a to z, so comparing names does not depend on the locale.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Index of the direction in a BsdfMatrixSet (Tf, Tb, Rf, Rb), -1 for another text.
int DirectionIndex(const std::string& direction)
{
    // The numbers returned here also index Member, DirectionName and the arrays in Band, so all of
    // them must keep the same order.
    const std::string d = Upper(direction);
    if (d == Upper(kBsdfTransmissionFront))
        return 0;
    if (d == Upper(kBsdfTransmissionBack))
        return 1;
    if (d == Upper(kBsdfReflectionFront))
        return 2;
    if (d == Upper(kBsdfReflectionBack))
        return 3;
    return -1;
}

// A template so that a const set yields a const matrix and a mutable set a writable one.
template <typename Set>
auto& Member(Set& set, int index)
{
    switch (index) {
    case 0:
        return set.Tf;
    case 1:
        return set.Tb;
    case 2:
        return set.Rf;
    default:
        return set.Rb;
    }
}

const char* DirectionName(int index)
{
    static const char* names[4] = {kBsdfTransmissionFront, kBsdfTransmissionBack,
                                   kBsdfReflectionFront, kBsdfReflectionBack};
    return names[index];
}

// Gathers the up to four direction blocks of one wavelength or integral band while the file is
// walked. Its identity is the list of wavelengths, not the name, which keeps the spelling of the
// first block seen.
struct Band {
    std::string name;         // as written in the file
    std::vector<double> at;   // the wavelengths it stands for
    BsdfMatrixSet set;
    bool have[4] = {false, false, false, false};
    std::size_t block[4] = {0, 0, 0, 0}; // the number of the block each came from (1: the first)
    std::string spelling[4];             // its Wavelength as the block wrote it
};

// Returns the loader's failure code, so a caller can report and leave in one statement.
int Refuse(const std::string& text)
{
    ShowMessage(text);
    return -1;
}

// Rounding allowed in a file's hemispherical sums.
constexpr double kSumTolerance = 1e-4;

std::string SumText(double v)
{
    // Six significant digits are enough to show an excess just beyond kSumTolerance, such as
    // 1.00011.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// "" when every element of the band's four blocks is a finite number of at least 0: a layer
// sends no negative share of light into any direction.
std::string CheckNonNegativeElements(const Band& band, int n)
{
    for (int d = 0; d < 4; ++d) {
        const DenseMatrix& m = Member(band.set, d);
        // Rows are the outgoing patches, columns the incident ones.
        for (int i = 0; i < n && i < m.Rows(); ++i)
            for (int j = 0; j < n && j < m.Columns(); ++j) {
                // A NaN fails the first comparison, and an infinity the second.
                const double v = m[i][j];
                if (v >= 0.0 && std::isfinite(v))
                    continue;
                return "the " + band.name + " band: the " + std::string(DirectionName(d)) +
                       " data hold " + SumText(v) + " for incident patch " + std::to_string(j + 1) +
                       ", outgoing patch " + std::to_string(i + 1) +
                       "; a transmittance or reflectance cannot be below 0";
            }
    }
    return {};
}

// "" when no incident patch of the band sends out more than arrives: on each side the
// hemispherical transmittance, the reflectance and their sum at most 1.
std::string CheckHemisphericalSums(const Band& band, const AngleBasis& basis)
{
    // t and r are direction indices: light from the front meets Tf and Rf, light from the back Tb
    // and Rb.
    struct Side {
        const char* name;
        int t, r;
    } const sides[] = {{"front", 0, 2}, {"back", 1, 3}};
    for (const Side& side : sides) {
        std::vector<double> t, r;
        CalcHemispherical(Member(band.set, side.t), basis, false, t);
        CalcHemispherical(Member(band.set, side.r), basis, false, r);
        for (std::size_t c = 0; c < t.size() && c < r.size(); ++c) {
            // The null name marks the combined sum. Transmission 0.7 and reflection 0.4 each pass
            // alone, but together they make 1.1 and are refused.
            const std::pair<const char*, double> sums[] = {
                {DirectionName(side.t), t[c]}, {DirectionName(side.r), r[c]}, {nullptr, t[c] + r[c]}};
            for (const auto& [direction, sum] : sums) {
                if (sum <= 1.0 + kSumTolerance && std::isfinite(sum))
                    continue;
                const std::string what = direction ? "the " + std::string(direction) + " data"
                                                   : "the transmission and reflection on the " +
                                                         std::string(side.name) + " side";
                return "the " + band.name + " band: " + what + " of incident patch " +
                       std::to_string(c + 1) + " sum to " + SumText(sum) +
                       ", more than the 1 that arrives";
            }
        }
    }
    return {};
}

} // namespace

int LoadBsdfLayerFile(const std::string& path, double openness, BsdfLayerData& out)
{
    // With the error_code overload, a path that cannot be examined is reported as not existing
    // instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return Refuse(path + " doesn't exist.");
    BsdfXmlFile file;
    if (ReadBsdfXmlFile(path, file) != 0)
        return -1; // the reader has said why (too few numbers: with file and direction)
    const int n = file.basis.patchTotal;
    if (n < 1 || file.blocks.empty())
        return Refuse("XML error: " + path + " holds no WavelengthData.");

    // The first block's unit decides how all Wavelength texts are read; each later block must have
    // the same one.
    const std::string unit = Upper(file.blocks.front().wavelengthUnit);
    const bool integral = unit == "INTEGRAL";
    if (!integral && unit != "NANOMETER")
        return Refuse("XML error: Wavelength unit \"" + file.blocks.front().wavelengthUnit +
                      "\" in " + path + " is neither Integral nor Nanometer.");

    std::vector<Band> bands;
    // Counts every block from 1, also those skipped for their direction, so the numbers in
    // messages match positions in the list of blocks read.
    for (std::size_t number = 1; number <= file.blocks.size(); ++number) {
        const BsdfXmlBlock& block = file.blocks[number - 1];
        if (Upper(block.wavelengthUnit) != unit)
            return Refuse("XML error: " + path + " mixes Wavelength units (" +
                          file.blocks.front().wavelengthUnit + " and " + block.wavelengthUnit +
                          ").");
        const int direction = DirectionIndex(block.direction);
        if (direction < 0)
            continue; // directions other than the four are not layer data
        // The dialog may be absent; loading then runs without progress texts.
        if (theProgressDlg) {
            theProgressDlg->SetLine2("Wavelength: " + block.wavelength);
            theProgressDlg->SetLine3(block.direction);
        }
        // The band the block belongs to: an integral band by its name, a wavelength by its
        // number ("700" and "700.0" are one wavelength).
        std::vector<double> at;
        // An integral band stands at both ends of its range, so any wavelength between them gets
        // the same matrices. A single wavelength has just one entry, and 700 nm becomes 0.7.
        if (integral) {
            const std::string name = Upper(block.wavelength);
            if (name == Upper(kBsdfVisible))
                at = {0.38, 0.78};
            else if (name == Upper(kBsdfSolar))
                at = {0.79, 2.5};
            else
                return Refuse("The XML file (" + path + ") contains data in the " +
                              block.wavelength + " band; only \"Solar\" and \"Visible\" are "
                              "accepted.");
        } else {
            double nm = 0.0;
            if (!fenrik::bsdf_text::WholeNumber(block.wavelength, nm) || nm <= 0.0)
                return Refuse("XML error: Wavelength \"" + block.wavelength + "\" in " + path +
                              " is not a wavelength in nanometres.");
            at = {nm * 0.001};
        }
        // Exact comparison of doubles works here because equal numbers go through the same
        // conversion, and the integral limits are constants.
        auto found = std::find_if(bands.begin(), bands.end(), [&](const Band& b) { return b.at == at; });
        if (found == bands.end()) {
            Band band;
            band.name = block.wavelength;
            band.at = at;
            bands.push_back(std::move(band));
            found = bands.end() - 1;
        }
        // A second block of one direction and wavelength would replace the first unseen.
        if (found->have[direction]) {
            const std::string& first = found->spelling[direction];
            return Refuse("XML error: " + path + " holds two blocks of the " + DirectionName(direction) +
                          " data for the wavelength " + found->name + (integral ? "" : " nm") + " (blocks " +
                          std::to_string(found->block[direction]) + " and " + std::to_string(number) +
                          (first == block.wavelength ? std::string()
                                                     : ", written \"" + first + "\" and \"" + block.wavelength + "\"") +
                          "); a layer has one of each.");
        }
        block.matrix.CopyTo(Member(found->set, direction));
        found->have[direction] = true;
        found->block[direction] = number;
        found->spelling[direction] = block.wavelength;
    }
    // Happens when every block has a direction other than the four.
    if (bands.empty())
        return Refuse("XML error: " + path + " holds no transmission or reflection data.");
    // Integral data hold both bands: with one missing, the other's matrices would stand for it.
    if (integral)
        for (const char* wanted : {kBsdfSolar, kBsdfVisible})
            if (std::none_of(bands.begin(), bands.end(),
                             [&](const Band& b) { return Upper(b.name) == Upper(wanted); }))
                return Refuse("XML error: " + path + " holds no " + wanted + " band (only the " +
                              bands.front().name + " band); a layer file holds the Solar and the Visible band.");
    // Each band needs all four directions; an absent one would otherwise go on as a matrix that
    // was never filled.
    for (const Band& band : bands)
        for (int d = 0; d < 4; ++d)
            if (!band.have[d])
                return Refuse("XML error: " + path + " has no " + DirectionName(d) +
                              " data for the wavelength " + band.name + ".");
    // Done before the sums, where a negative element could cancel an excess elsewhere.
    for (const Band& band : bands)
        if (const std::string why = CheckNonNegativeElements(band, n); !why.empty())
            return Refuse("XML error: " + path + ", " + why + ".");
    // Tests the data as the file gives them, before the open share is mixed in.
    for (const Band& band : bands)
        if (const std::string why = CheckHemisphericalSums(band, file.basis); !why.empty())
            return Refuse("XML error: " + path + ", " + why + ".");

    // The open share passes straight through: scale the scattered part, raise the transmission
    // diagonals by O / lambda.
    if (openness != 0.0) {
        // With openness 0.1, every element is multiplied by 0.9 and the transmission diagonals
        // gain 0.1 / lambda. Weighted by lambda that adds back 0.1, so a column sum of 0.5 becomes
        // 0.9 * 0.5 + 0.1 = 0.55.
        for (Band& band : bands) {
            for (int d = 0; d < 4; ++d) {
                DenseMatrix& m = Member(band.set, d);
                for (int i = 0; i < n; ++i) {
                    double* row = m[i];
                    for (int j = 0; j < n; ++j)
                        row[j] *= 1.0 - openness;
                    // Indices 0 and 1 are Tf and Tb; the reflections are only scaled, since light
                    // through the openings is not reflected.
                    if (d < 2)
                        row[i] += openness / file.basis.lambdas[static_cast<std::size_t>(i)];
                }
            }
        }
    }

    // Expands bands to one set per wavelength; an integral band's matrices are therefore copied
    // twice.
    BsdfLayerData data;
    data.basis = file.basis;
    for (const Band& band : bands)
        for (double w : band.at) {
            data.wavelengths.push_back(w);
            data.sets.push_back(band.set);
        }
    // Ascending wavelength, whatever order the file lists its bands in.
    std::vector<std::size_t> order(data.wavelengths.size());
    // Sorts positions instead of the sets, so the matrices are not shuffled about during sorting.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return data.wavelengths[a] < data.wavelengths[b];
    });
    BsdfLayerData sorted;
    sorted.basis = data.basis;
    for (std::size_t i : order) {
        sorted.wavelengths.push_back(data.wavelengths[i]);
        // Each position occurs once in the order, so moving out of data.sets does not empty a set
        // that is needed again.
        sorted.sets.push_back(std::move(data.sets[i]));
    }
    // The caller's data are replaced only here; every refusal above leaves them untouched.
    out = std::move(sorted);
    return 0;
}

BsdfGridPick PickBsdfWavelength(const std::vector<double>& w, double g)
{
    BsdfGridPick pick;
    const int m = static_cast<int>(w.size());
    // The pick is returned as constructed; the callers take a negative lower as no data.
    if (m == 0)
        return pick;
    // Comes before the range limits below, so an end wavelength outside 0.38 to 2.5 can still be
    // matched exactly.
    if (g == w[0] || g == w[static_cast<std::size_t>(m - 1)]) {
        pick.lower = pick.upper = g == w[0] ? 0 : m - 1;
        return pick;
    }
    // The first set also serves shorter wavelengths, but only down to 0.38. With data from 0.4 on,
    // 0.39 uses set 0 and 0.35 gets none.
    if (g < w[0]) {
        if (g >= 0.38)
            pick.lower = pick.upper = 0;
        return pick;
    }
    // Likewise the last set is extended upwards, up to 2.5 and no further.
    if (g > w[static_cast<std::size_t>(m - 1)]) {
        if (g <= 2.5)
            pick.lower = pick.upper = m - 1;
        return pick;
    }
    // From here on g lies strictly between the first and last wavelength, so there are at least
    // two and k + 1 stays a valid index. The loop stops with w[k] < g <= w[k + 1].
    int k = 0;
    while (k + 1 < m && w[static_cast<std::size_t>(k + 1)] < g)
        ++k;
    // The nearer neighbour is taken whole; this is not a linear interpolation. Between 0.4 and
    // 0.5, a g of 0.44 uses only the lower set, 0.46 only the upper, and 0.45 half of each.
    const double below = g - w[static_cast<std::size_t>(k)];
    const double above = w[static_cast<std::size_t>(k + 1)] - g;
    pick.lower = k;
    pick.upper = k + 1;
    // The midpoint test allows for the rounding of the grid's own arithmetic.
    if (std::fabs(below - above) <= 1e-9)
        pick.weight = 0.5;
    else
        pick.weight = below < above ? 0.0 : 1.0;
    return pick;
}

double InterpolateBsdfElement(const std::vector<double>& wavelengths, const std::vector<double>& v, double g)
{
    // v holds one value per wavelength in the same order; at() throws if it is shorter than the
    // index picked.
    const BsdfGridPick pick = PickBsdfWavelength(wavelengths, g);
    if (pick.lower < 0)
        return 0.0;
    const double a = v.at(static_cast<std::size_t>(pick.lower));
    if (pick.weight == 0.0)
        return a;
    return pick.weight * v.at(static_cast<std::size_t>(pick.upper)) + (1.0 - pick.weight) * a;
}

void InterpolateBsdfLayer(const BsdfLayerData& layer, double g, BsdfMatrixSet& out)
{
    const int n = layer.basis.patchTotal;
    // One pick serves all four matrices, so they belong to the same wavelengths.
    const BsdfGridPick pick = PickBsdfWavelength(layer.wavelengths, g);
    for (int d = 0; d < 4; ++d) {
        DenseMatrix& target = Member(out, d);
        // Outside the covered range the layer contributes zeros of full size, so the result can be
        // used like any other. The target is resized only when its shape or storage does not fit,
        // which lets repeated calls reuse it.
        if (pick.lower < 0) {
            if (target.Rows() != n || target.Columns() != n || !target.HasStorage())
                target.Resize(n, n);
            target.Zero();
            continue;
        }
        const DenseMatrix& a =
            Member(layer.sets[static_cast<std::size_t>(pick.lower)], d);
        a.CopyTo(target);
        // With weight 0 the copy is already the result, and the upper set is not read.
        if (pick.weight != 0.0) {
            const DenseMatrix& b = Member(layer.sets[static_cast<std::size_t>(pick.upper)], d);
            target.Blend(b, pick.weight);
        }
    }
}
