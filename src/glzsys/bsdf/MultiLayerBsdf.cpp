#include "glzsys/bsdf/MultiLayerBsdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <utility>

#include "base/RunningProgram.h"
#include "base/MessageRoutines.h"
#include "base/CalcStateSet.h"
#include "base/DeferredMessages.h"
#include "base/ParallelFor.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/Utilities.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

std::string Format(const char* format, double a)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

bool IsDeviceKind(int kind)
{
    return kind == kBsdfLayerVenetian || kind == kBsdfLayerVenetianVertical ||
           kind == kBsdfLayerWoven || kind == kBsdfLayerPerforated;
}

void Square(DenseMatrix& m, int n)
{
    if (m.Rows() != n || m.Columns() != n || !m.HasStorage())
        m.Resize(n, n);
}

// out = Lambda m (rows scaled by the patch weights).
void LambdaTimes(const std::vector<double>& lambda, const DenseMatrix& m, DenseMatrix& out)
{
    const int n = m.Rows();
    Square(out, n);
    for (int i = 0; i < n; ++i) {
        const double* src = m[i];
        double* dst = out[i];
        const double w = lambda[static_cast<std::size_t>(i)];
        for (int j = 0; j < n; ++j)
            dst[j] = w * src[j];
    }
}

// out = Lambda m for a diagonal m: only the diagonal is written. out is a matrix that nothing
// else writes, so the zeros it was given when it was sized stay.
const DenseMatrix& DiagonalLambdaTimes(const std::vector<double>& lambda, const DenseMatrix& m, DenseMatrix& out)
{
    const int n = m.Rows();
    Square(out, n);
    for (int i = 0; i < n; ++i)
        out[i][i] = lambda[static_cast<std::size_t>(i)] * m[i][i];
    return out;
}

// Lambda m into out, or into diagonalOut (see DiagonalLambdaTimes) when m is diagonal.
const DenseMatrix& LambdaTimes(const std::vector<double>& lambda, const DenseMatrix& m, bool diagonal,
                               DenseMatrix& out, DenseMatrix& diagonalOut)
{
    if (diagonal)
        return DiagonalLambdaTimes(lambda, m, diagonalOut);
    LambdaTimes(lambda, m, out);
    return out;
}

// Set for a run with BsdfEngineSettings::fullProducts on the thread that stacks a band.
thread_local bool fullProducts = false;

// True when every element off the diagonal is 0 (specular layers and their stacks): products
// and inverses then take O(N^2) instead of O(N^3).
bool IsDiagonal(const DenseMatrix& m)
{
    if (fullProducts)
        return false;
    const int n = m.Rows();
    for (int i = 0; i < n; ++i) {
        const double* row = m[i];
        for (int j = 0; j < m.Columns(); ++j)
            if (j != i && row[j] != 0.0)
                return false;
    }
    return true;
}

// out = a b for operands known to be diagonal or not: the diagonal cases by scaling.
void Times(const DenseMatrix& a, bool aDiagonal, const DenseMatrix& b, bool bDiagonal, DenseMatrix& out)
{
    const int n = a.Rows();
    if (aDiagonal) {
        Square(out, n);
        for (int i = 0; i < n; ++i) {
            const double d = a[i][i];
            const double* src = b[i];
            double* dst = out[i];
            for (int j = 0; j < n; ++j)
                dst[j] = d * src[j];
        }
    } else if (bDiagonal) {
        Square(out, n);
        for (int i = 0; i < n; ++i) {
            const double* src = a[i];
            double* dst = out[i];
            for (int j = 0; j < n; ++j)
                dst[j] = src[j] * b[j][j];
        }
    } else {
        a.Multiply(b, out);
    }
}

// out = a b, with the diagonal cases found and done by scaling.
void Product(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& out)
{
    const bool aDiagonal = IsDiagonal(a);
    Times(a, aDiagonal, b, !aDiagonal && IsDiagonal(b), out);
}

// out = inverse of m; false when it has none.
bool Inverse(const DenseMatrix& m, DenseMatrix& out)
{
    if (!IsDiagonal(m))
        return m.Invert(out);
    const int n = m.Rows();
    Square(out, n);
    out.Zero();
    for (int i = 0; i < n; ++i) {
        const double r = 1.0 / m[i][i];
        if (!std::isfinite(r))
            return false;
        out[i][i] = r;
    }
    return true;
}

bool AllFinite(const DenseMatrix& m)
{
    const double* d = m.Data();
    const std::size_t count = static_cast<std::size_t>(m.Rows()) * static_cast<std::size_t>(m.Columns());
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(d[i]))
            return false;
    return true;
}

// Products with the inverse of an inter-reflection matrix I - Lambda a Lambda b without forming
// it: by its diagonal when the matrix is diagonal (specular layers on both sides), else by its
// factorisation.
struct InverseProducts {
    bool diagonal = false;
    std::vector<double> d; // the inverse's diagonal
    ScaledLu lu;

    // False when the matrix has no inverse.
    bool Set(const DenseMatrix& m)
    {
        diagonal = IsDiagonal(m);
        if (!diagonal)
            return lu.Factor(m);
        const int n = m.Rows();
        d.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            d[static_cast<std::size_t>(i)] = 1.0 / m[i][i];
            if (!std::isfinite(d[static_cast<std::size_t>(i)]))
                return false;
        }
        return true;
    }
    // x = x inverse; false when that is not finite.
    bool Right(DenseMatrix& x) const
    {
        if (!diagonal) {
            lu.SolveRight(x);
            return AllFinite(x);
        }
        for (int i = 0; i < x.Rows(); ++i) {
            double* row = x[i];
            for (int j = 0; j < x.Columns(); ++j)
                row[j] *= d[static_cast<std::size_t>(j)];
        }
        return true;
    }
    void Right(std::vector<double>& v) const
    {
        if (!diagonal) {
            lu.SolveRight(v);
            return;
        }
        for (std::size_t c = 0; c < v.size(); ++c)
            v[c] *= d[c];
    }
    // x = inverse x; false when that is not finite.
    bool Left(DenseMatrix& x) const
    {
        if (!diagonal) {
            lu.SolveLeft(x);
            return AllFinite(x);
        }
        for (int i = 0; i < x.Rows(); ++i) {
            double* row = x[i];
            const double f = d[static_cast<std::size_t>(i)];
            for (int j = 0; j < x.Columns(); ++j)
                row[j] *= f;
        }
        return true;
    }
};

// v = v m for a row vector v; a diagonal m (every element off the diagonal 0) scales v, which
// gives the same numbers as the full sum.
void RowTimes(std::vector<double>& v, const DenseMatrix& m, std::vector<double>& work, bool diagonal = false)
{
    if (diagonal) {
        for (std::size_t c = 0; c < v.size(); ++c)
            v[c] *= m[static_cast<int>(c)][static_cast<int>(c)];
        return;
    }
    const int n = m.Columns();
    work.assign(static_cast<std::size_t>(n), 0.0);
    for (int k = 0; k < m.Rows(); ++k) {
        const double a = v[static_cast<std::size_t>(k)];
        if (a == 0.0)
            continue;
        const double* row = m[k];
        for (int c = 0; c < n; ++c)
            work[static_cast<std::size_t>(c)] += a * row[c];
    }
    v.swap(work);
}

void RowTimesLambda(std::vector<double>& v, const std::vector<double>& lambda)
{
    for (std::size_t c = 0; c < v.size(); ++c)
        v[c] *= lambda[c];
}

std::unique_ptr<DenseMatrix> RowMatrix(const std::vector<double>& v)
{
    auto m = std::make_unique<DenseMatrix>(1, static_cast<int>(v.size()));
    std::copy(v.begin(), v.end(), m->Data());
    return m;
}

struct LayerInputs {
    int kind = 0;
    int band = 0;
    double T = 0, Rf = 0, Rb = 0;
    bool operator==(const LayerInputs& o) const
    {
        return kind == o.kind && band == o.band && T == o.T && Rf == o.Rf && Rb == o.Rb;
    }
};

// The engine's working state, kept from one wavelength (and run) to the next so the N x N
// matrices are only reallocated when the basis changes.
struct Engine {
    DenseMatrix lambdaMatrix;
    std::vector<double> lambda;
    std::vector<DenseMatrix> tfFwd, rfFwd, tbFwd, rbFwd, rfBwd, tbBwd;
    std::vector<std::vector<double>> hTf, hTb, hRf, hRb; // per layer
    std::vector<double> sysTf, sysTb, sysRf, sysRb;
    std::vector<std::vector<double>> af, ab, AbsFront, AbsBack;
    // scratch
    DenseMatrix identity, x, y, p, k1, k2, t1, t2;
    std::vector<DenseMatrix> interP; // per interface j = 1 .. n-1 (full-product runs)
    std::vector<double> v, u, work;
    // The structured sweeps: the inter-reflection of every interface as products with its
    // inverse, the step's own, and their operands.
    std::vector<InverseProducts> inter; // per interface j = 1 .. n-1
    std::vector<InverseProducts> back;  // per layer i = 1 .. n-2: the backward step's
    InverseProducts step;
    DenseMatrix lA, lQ, lT, a1, a3;
    // Lambda times a diagonal matrix: written on the diagonal only (DiagonalLambdaTimes).
    DenseMatrix dlA, dlQ, dlT, dy, dx;
    std::vector<double> abS;
    // Lambda times a diagonal stack's or layer's diagonal, for the fused passes.
    std::vector<double> dA, dQ;
    // Per layer: the forward stack of layers 0..i, the backward one of i..n-1, is diagonal (set
    // by the structured sweeps; all 0 for full-product runs).
    std::vector<char> forwardDiagonal, backwardDiagonal, layerDiagonal;
    // Per layer: tfFwd, rfFwd, tbFwd and rbFwd hold zeros off the diagonal (kept by the
    // diagonal steps of the structured sweeps).
    std::vector<char> forwardZeros;
    bool LayerDiagonal(std::size_t s) const { return layerDiagonal[s] != 0; }
    bool ForwardDiagonal(std::size_t s) const { return forwardDiagonal[s] != 0; }
    bool BackwardDiagonal(std::size_t s) const { return backwardDiagonal[s] != 0; }

    void Release()
    {
        *this = Engine();
    }
    void SetLambda(const AngleBasis& basis)
    {
        lambda = basis.lambdas;
        const int n = basis.patchTotal;
        Square(lambdaMatrix, n);
        lambdaMatrix.Zero();
        for (int i = 0; i < n; ++i)
            lambdaMatrix[i][i] = lambda[static_cast<std::size_t>(i)];
        Square(identity, n);
        identity.SetDiagonal(1.0);
    }
    void Size(int layers)
    {
        auto size = [&](std::vector<DenseMatrix>& v) { v.resize(static_cast<std::size_t>(layers)); };
        size(tfFwd), size(rfFwd), size(tbFwd), size(rbFwd), size(rfBwd), size(tbBwd);
        size(interP);
        inter.resize(static_cast<std::size_t>(layers));
        back.resize(static_cast<std::size_t>(layers));
        forwardZeros.resize(static_cast<std::size_t>(layers), 0);
        for (auto* h : {&hTf, &hTb, &hRf, &hRb, &af, &ab, &AbsFront, &AbsBack})
            h->resize(static_cast<std::size_t>(layers));
    }
    // out = inv(I - Lambda a Lambda b); false when the series does not converge.
    bool InterReflection(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& out)
    {
        LambdaTimes(lambda, a, x);
        LambdaTimes(lambda, b, y);
        Product(x, y, p);
        identity.Subtract(p, t1);
        return Inverse(t1, out);
    }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// The N x N matrices (168 kB on the full basis) and Eigen's product and inverse buffers are
// above the allocator's default mapping threshold: each would be mapped, faulted in and
// unmapped again, and the unmapping stalls every thread of the process. Kept in the heap they
// are reused.
void KeepMatricesInTheHeap()
{
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        return true;
    }();
    (void)once;
}

// One engine per thread of a run (slot 0 the calling thread's).
std::vector<std::unique_ptr<Engine>>& WorkerEngines()
{
    static std::vector<std::unique_ptr<Engine>> engines;
    return engines;
}

// The fixed grid of 131 wavelengths, built by repeated addition.
std::vector<double> FixedGrid()
{
    std::vector<double> g{0.300};
    while (g.back() <= 0.399)
        g.push_back(g.back() + 0.005);
    while (g.back() <= 0.799)
        g.push_back(g.back() + 0.01);
    while (g.back() <= 2.499)
        g.push_back(g.back() + 0.05);
    g.push_back(5.0);
    while (g.back() <= 39.9)
        g.push_back(g.back() + 1.0);
    return g;
}

struct ErrorPrefix {
    const char* text;
    bool separate; // the prefix does not end with its own line break
};

ErrorPrefix PrefixOf(int kind)
{
    switch (kind) {
    case kBsdfLayerVenetian:
    case kBsdfLayerVenetianVertical:
        return {"Error: Venetian (%s) calculation for ID = %ld, Layer = %d, Wavelength = %.3f:\n",
                false};
    case kBsdfLayerWoven:
        return {"Error: Woven Shade (%s) calculation for ID = %ld, Layer = %d, Wavelength = %.3f",
                true};
    case kBsdfLayerPerforated:
        return {"Error: Perforated Screen (%s) calculation for ID = %ld, Layer = %d, Wavelength = "
                "%.3f:\n",
                false};
    case kBsdfLayerFritted:
        return {"Error: Fritted glass (%s) calculation for ID = %ld, Layer = %d, Wavelength = %.3f",
                true};
    case kBsdfLayerDiffusing:
        return {"Error: Diffuse (%s) calculation for ID = %ld, Layer = %d, Wavelength = %.3f", true};
    default:
        return {"Error: Specular (%s) calculation for ID = %ld, Layer = %d, Wavelength = %.3f", true};
    }
}

void ShowLayerError(int kind, int code, int band, long id, int layer, double wavelength)
{
    const ErrorPrefix prefix = PrefixOf(kind);
    char text[256];
    std::snprintf(text, sizeof text, prefix.text, BsdfBandName(band), id, layer + 1, wavelength);
    std::string message = text;
    const std::string reason = BsdfDeviceErrorReason(kind, code);
    if (!reason.empty())
        message += (prefix.separate ? "\n" : "") + reason;
    ShowMessage(message);
}

// The layer's data on the grid: the wavelengths that were placed for non-file layers.
struct GridLayer {
    std::vector<double> T, Rf, Rb;
    BsdfLayerData file; // kind 3
};

void WriteDebugBlock(std::FILE* file, const Engine& e, int n, int patches)
{
    std::string text = "Layer\\Angle,";
    for (int c = 1; c <= patches; ++c)
        text += std::to_string(c) + ",";
    text.pop_back();
    text += '\n';
    auto block = [&](const char* title, const std::vector<std::vector<double>>& rows) {
        text += title;
        for (int i = 0; i < n; ++i) {
            text += std::to_string(i + 1) + ",";
            for (double value : rows[static_cast<std::size_t>(i)])
                text += Format("%f", value) + ",";
            text.pop_back();
            text += '\n';
        }
    };
    block("dh_ft_n \n", e.hTf);
    text += '\n';
    block("dh_fr_n \n", e.hRf);
    text += '\n';
    block("d_fa_ns \n", e.AbsFront);
    block("d_fa_n \n", e.af);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), file);
}

bool& DebugFileStarted()
{
    static bool started = false;
    return started;
}

} // namespace

BsdfEngineSettings BsdfEngineSettings::FromPreferences()
{
    BsdfEngineSettings s;
    s.spectralMethod = thePreferences.MatrixSpectralMethod;
    s.nVisibleBands = thePreferences.NVisibleBands;
    s.nIRBands = thePreferences.NIRBands;
    s.matrixBasis = thePreferences.MatrixBasis;
    s.debugMode = thePreferences.DebugMode;
    s.threads = CalcThreadCount();
    if (s.debugMode)
        s.debugFolder = RunningProgram().GetDebugFolder();
    return s;
}

int BsdfBandOfWavelength(double wavelength)
{
    if (wavelength >= 0.38 && wavelength <= 0.78)
        return 1;
    return wavelength > 0.78 ? 0 : 3;
}

const char* BsdfBandName(int band)
{
    switch (band) {
    case 0:
        return "Solar Band";
    case 1:
        return "Visible Band";
    case 2:
        return "Color";
    default:
        return "UV Band";
    }
}

std::string BsdfDeviceErrorReason(int kind, int code)
{
    struct Reason {
        int code;
        const char* text;
    };
    static const Reason venetian[] = {
        {201, "Slat length must be >0."},
        {202, "Slat distance must be >0."},
        {203, "Slat tilt angle must be >=\u00ac \u201390 and <=90."},
        {204, "abs(Slat Curvature radius) must be > SlatLength/2, or = 0 (0 - flat slat)."},
        {205, "Num of slat segments must be >0."},
        {206, "Invalid code for SOL calculation method."},
        {207, "Invalid code for FIR calculation method."},
        {211, "All slat properties (Tf, Rf, T, Ef, Eb and T_IR) must be >=0 and <=1."},
        {212, "Invalid blind configuration \u2013 adjacent slats intersect (slat distance too low)."},
        {221, "All Phis must be >0 and <= 360."},
        {222, "SNumber of Theta angles must be >0."},
        {223, "All Thetas must be >= 0 and < 90."},
        {224, "All NumPhi values must be > 0 and < 1000."},
        {225, "Incident directions must be symmetrical with regards to horizontal plane."},
        {226, "Missing Normal incident direction (Theta = 0)."},
        {231, "MemoryBuffer object is missing."},
        {232, "Blind geometry inconsistant with stored values."},
        {233, "MemoryBuffer object not initialized."},
        {234, "Cannot find previously stored ViewFactor values."},
    };
    static const Reason woven[] = {
        {301, "Cylinder diameter must be >0."},
        {302, "Cylinder distance must be >0."},
        {303, "Cylinder reflectance must be >= 0 and <= 1."},
        {304, "Cylinder emissivity must be >= 0 and <= 1."},
        {305, "Cylinder solar transmittance must be >=0 and <=1."},
        {306, "Cylinder IR transmittance must be =0."},
        {311, "Screen ratio must be < 1."},
        {321, "All Phis must be >0 and <= 360."},
        {322, "Number of Theta angles must be >0."},
        {323, "All Thetas must be >= 0 and < 90."},
        {324, "All NumPhi values must be > 0 and < 1000."},
        {325, "Incident directions must be symmetrical with regards to horizontal plane."},
        {326, "Missing Normal incident direction (Theta = 0)."},
    };
    static const Reason perforated[] = {
        {401, "Invalid hole type."},
        {402, "Invalid cell width."},
        {403, "Invalid cell height."},
        {404, "nvalid shade thickness."},
        {405, "Invalid hole radius."},
        {406, "Invalid hole width."},
        {407, "Invalid hole height."},
        {408, "Circular hole cannot fit cell."},
        {409, "Rectangular hole width is greater than horizontal cell spacing."},
        {410, "Rectangular hole height is greater than vertical cell spacing."},
        {411, "Invalid transmittance."},
        {412, "Invalid front reflectance."},
        {413, "Invalid back reflectance."},
        {414, "Invalid front emittance."},
        {415, "Invalid back emittance."},
        {416, "Invalid IR transmittance."},
        {417, "Invalid number of thetas."},
        {418, "Missing normal direction."},
        {419, "Invalid number in NumPhis array (number of phis cannot be less than zero or greater "
              "than 1000)."},
        {420, "Theta array contains angle which is outside of allowed range (0 <= Theta < 90)."},
        {421, "Phis array contains angle which is outside of allowed range (0 <= Phi < 360)."},
    };
    auto find = [code](const auto& table) -> std::string {
        for (const Reason& r : table)
            if (r.code == code)
                return r.text;
        return {};
    };
    switch (kind) {
    case kBsdfLayerVenetian:
    case kBsdfLayerVenetianVertical:
        return find(venetian);
    case kBsdfLayerWoven: {
        const std::string text = find(woven);
        return text.empty() ? "Known error." : text;
    }
    case kBsdfLayerPerforated:
        return find(perforated);
    default:
        return {};
    }
}

std::vector<double> BuildBsdfWavelengthGrid(const std::vector<BsdfEngineLayer>& layers,
                                            const BsdfEngineSettings& settings)
{
    if (settings.singleBand) {
        std::vector<double> grid;
        if (!layers.empty())
            for (std::size_t i = 0; i < 2 && i < layers[0].wavelengths.size(); ++i)
                grid.push_back(layers[0].wavelengths[i]);
        return grid;
    }
    if (settings.spectralMethod == 1)
        return FixedGrid();
    std::vector<double> grid;
    for (const BsdfEngineLayer& layer : layers)
        grid.insert(grid.end(), layer.wavelengths.begin(), layer.wavelengths.end());
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    if (settings.spectralMethod == 2 && settings.nVisibleBands >= 0 && settings.nIRBands >= 0 &&
        grid.size() > static_cast<std::size_t>(settings.nVisibleBands + settings.nIRBands + 2)) {
        grid.clear();
        grid.push_back(0.3);
        for (int k = 0; k < settings.nVisibleBands; ++k)
            grid.push_back(0.38 + k * 0.4 / settings.nVisibleBands);
        for (int k = 0; k < settings.nIRBands; ++k)
            grid.push_back(0.78 + k * 1.72 / settings.nIRBands);
        grid.push_back(2.5);
    }
    return grid;
}

std::vector<double> BsdfRunWavelengths(const std::vector<BsdfEngineLayer>& layers,
                                       const BsdfEngineSettings& settings)
{
    std::vector<double> wavelengths = BuildBsdfWavelengthGrid(layers, settings);
    if (wavelengths.size() > static_cast<std::size_t>(kMaxBsdfWavelengths))
        wavelengths.resize(static_cast<std::size_t>(kMaxBsdfWavelengths));
    // Past 2.5 micrometres nothing more is needed.
    if (wavelengths.size() > 4) {
        const auto past = std::find_if(wavelengths.begin(), wavelengths.end(), [](double w) { return w > 2.5; });
        wavelengths.erase(past, wavelengths.end());
    }
    return wavelengths;
}

double InterpolateSpectralValue(const std::vector<double>& w, const std::vector<double>& v,
                                double g)
{
    const std::size_t m = std::min(w.size(), v.size());
    if (m == 0 || g < w[0] - 1e-5)
        return 0.0;
    if (g <= w[0])
        return v[0];
    if (g >= w[m - 1])
        return v[m - 1]; // above the data: the last value carries on
    std::size_t k = 0;
    while (k + 1 < m && w[k + 1] < g)
        ++k;
    if (g == w[k + 1])
        return v[k + 1];
    const double span = w[k + 1] - w[k];
    if (span <= 0.0)
        return v[k];
    const double t = (g - w[k]) / span;
    const double value = v[k] + t * (v[k + 1] - v[k]);
    const double lo = std::min(v[k], v[k + 1]);
    const double hi = std::max(v[k], v[k + 1]);
    return std::clamp(value, lo, hi);
}

void SetGlobalDiagonalMatrix(const AngleBasis& basis)
{
    TheEngine().SetLambda(basis);
}

const DenseMatrix& GetGlobalDiagonalMatrix()
{
    return TheEngine().lambdaMatrix;
}

namespace {
void ReleaseBandRing();
} // namespace

void ReleaseBsdfEngineMatrices()
{
    TheEngine().Release();
    WorkerEngines().clear();
    ReleaseBandRing();
}

namespace {

struct WavelengthContext {
    const AngleBasis& basis;
    const std::vector<BsdfEngineLayer>& layers;
    const std::vector<GridLayer>& grid;
    const BsdfEngineSettings& settings;
    const BsdfEngineServices& services;
    bool allSpecular;
    std::vector<BsdfLayerInfrared>& infrared;
};

// A layer's hemispherical values and absorptances from its matrices (as StackBand makes them).
struct LayerHemispherical {
    std::vector<double> Tf, Tb, Rf, Rb, af, ab;
    void Calc(const BsdfMatrixSet& m, const AngleBasis& basis, bool specular)
    {
        CalcHemispherical(m.Tf, basis, specular, Tf);
        CalcHemispherical(m.Tb, basis, specular, Tb);
        CalcHemispherical(m.Rf, basis, specular, Rf);
        CalcHemispherical(m.Rb, basis, specular, Rb);
        CalcLayerAbsorptance(Tf, Rf, af);
        CalcLayerAbsorptance(Tb, Rb, ab);
    }
};

// A device layer's matrices for one set of inputs, kept for the bands that repeat them, with
// their hemispherical values.
struct DeviceCacheEntry {
    LayerInputs inputs;
    BsdfMatrixSet matrices;
    BsdfLayerInfrared infrared;
    LayerHemispherical hemispherical;
};
inline constexpr std::size_t kDeviceCacheEntries = 16;

// One wavelength of a run: its layers' matrices (prepared in order on the calling thread,
// where the devices and the glass library are called), then its stack (on any thread), whose
// results only this band's entry receives.
struct BandWork {
    int j = 0;
    double wavelength = 0.0;
    bool repeatsPrevious = false; // the inputs of the band before: its results repeat
    std::vector<const BsdfMatrixSet*> layers;
    // Layer s's matrices at this wavelength.
    const DenseMatrix& TfLayer(std::size_t s) const { return layers[s]->Tf; }
    const DenseMatrix& TbLayer(std::size_t s) const { return layers[s]->Tb; }
    const DenseMatrix& RfLayer(std::size_t s) const { return layers[s]->Rf; }
    const DenseMatrix& RbLayer(std::size_t s) const { return layers[s]->Rb; }
    std::vector<BsdfMatrixSet> own; // per layer: storage of the matrices made for this band
    std::vector<char> ownSpecular;  // per layer: own holds a specular layer's (diagonal) matrices
    // Per layer: the hemispherical values of a kept device entry's matrices (null: made by the
    // stack).
    std::vector<const LayerHemispherical*> hemispherical;
    // What its preparation said, held until the band is taken when bands before it are still
    // being stacked (any of them may fail first, and then nothing of this band is shown).
    DeferredMessages messages;
    // Results.
    int rc = 0;
    std::string error; // shown by the calling thread
    std::unique_ptr<WavelengthMatrixSet> set;
    SystemBsdfResult system;
    double T = 0, Rf = 0, Rb = 0;
    std::vector<double> absorptance;
};

// The layers' matrices of one band. Returns 0, or an error code after its message.
int PrepareBand(WavelengthContext& ctx, BandWork& work, const std::vector<LayerInputs>& inputs,
                int band, bool reuse,
                std::vector<std::vector<std::unique_ptr<DeviceCacheEntry>>>& cache)
{
    const int n = static_cast<int>(ctx.layers.size());
    const int N = ctx.basis.patchTotal;
    const double wavelength = work.wavelength;
    work.own.resize(static_cast<std::size_t>(n));
    work.ownSpecular.resize(static_cast<std::size_t>(n), 0);
    work.layers.assign(static_cast<std::size_t>(n), nullptr);
    work.hemispherical.assign(static_cast<std::size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const BsdfEngineLayer& layer = ctx.layers[s];
        const LayerInputs& in = inputs[s];
        BsdfMatrixSet* m = &work.own[s];
        int rc = 0;
        long id = ctx.settings.glazingSystemId;
        if (IsDeviceKind(layer.kind)) {
            ShadeDevice* device = ctx.services.devices ? ctx.services.devices->GetDevice(i) : nullptr;
            if (!device) {
                ShowMessage("Error: layer " + std::to_string(i + 1) +
                            " has no shading device to calculate its matrices.");
                return -1;
            }
            id = device->DeviceId();
            // Debug runs call the device at every band, so its traces show every call.
            const bool cacheable = device->DependsOnInputsOnly() && !ctx.settings.debugMode;
            auto& entries = cache[s];
            const DeviceCacheEntry* hit = nullptr;
            if (cacheable)
                for (const auto& entry : entries)
                    if (entry->inputs == in)
                        hit = entry.get();
            if (hit) {
                ctx.infrared[s] = hit->infrared;
                work.layers[s] = &hit->matrices;
                work.hemispherical[s] = &hit->hemispherical;
                continue;
            }
            DeviceCacheEntry* entry = nullptr;
            if (cacheable && entries.size() < kDeviceCacheEntries) {
                entries.push_back(std::make_unique<DeviceCacheEntry>());
                entry = entries.back().get();
                entry->inputs = in;
                m = &entry->matrices;
            }
            const ShadeDeviceTable& table = *ctx.services.devices;
            ShadeBandInput request;
            request.band = band;
            request.wavelength = wavelength;
            request.T = in.T;
            request.Rf = in.Rf;
            request.Rb = in.Rb;
            request.emissivityFront = table.GetFrontEmissivity(i);
            request.emissivityBack = table.GetBackEmissivity(i);
            request.infraredTransmittance = table.GetInfraredTransmittance(i);
            request.materialId = table.GetMaterialID(i);
            request.thicknessMm = table.GetThickness(i);
            request.orientationOffset = layer.kind == kBsdfLayerVenetianVertical ? 90.0 : 0.0;
            request.reuse = reuse;
            Square(m->Tf, N), Square(m->Tb, N), Square(m->Rf, N), Square(m->Rb, N);
            if (m == &work.own[s])
                work.ownSpecular[s] = 0;
            rc = device->CalcBand(ctx.basis, request, *m);
            if (rc == 0) {
                BsdfLayerInfrared& ir = ctx.infrared[s];
                ir.fromDevice = true;
                ir.transmittance = device->InfraredTransmittance();
                ir.emissivityFront = device->EmissivityFront();
                ir.emissivityBack = device->EmissivityBack();
                if (entry) {
                    entry->infrared = ir;
                    entry->hemispherical.Calc(entry->matrices, ctx.basis, false);
                    work.hemispherical[s] = &entry->hemispherical;
                }
            } else if (entry) {
                entries.pop_back();
            }
        } else if (layer.kind == kBsdfLayerFile) {
            work.ownSpecular[s] = 0;
            InterpolateBsdfLayer(ctx.grid[s].file, wavelength, *m);
        } else if (layer.kind == kBsdfLayerFritted) {
            if (ShadeDevice* device = ctx.services.devices ? ctx.services.devices->GetDevice(i) : nullptr)
                id = device->DeviceId();
            work.ownSpecular[s] = 0;
            rc = ctx.services.fritted.calc ? ctx.services.fritted.calc(band, i, ctx.basis, wavelength, *m)
                                           : -1;
        } else {
            // The slot's storage of a specular layer keeps its zeros from one band to the next.
            const bool specular = layer.kind == kBsdfLayerSpecular;
            rc = CalcLayerAngularProperties(m->Tf, m->Tb, m->Rf, m->Rb, layer.glassId, in.T, in.T,
                                            in.Rf, in.Rb, ctx.basis, layer.kind, wavelength,
                                            specular && work.ownSpecular[s] != 0);
            work.ownSpecular[s] = specular ? 1 : 0;
        }
        if (rc != 0) {
            ShowLayerError(layer.kind, rc, band, id, i, wavelength);
            return rc;
        }
        work.layers[s] = m;
        if (theProgressDlg)
            theProgressDlg->SetLine3("Matrix Calcs");
    }
    return 0;
}

// The layers whose matrices PrepareBand writes into the slot's own storage through the glass
// library's routine (the specular and diffusing layers).
bool GlassRoutineLayer(int kind)
{
    return !IsDeviceKind(kind) && kind != kBsdfLayerFile && kind != kBsdfLayerFritted;
}

// True when a slot lacks the N x N storage of such a layer's matrices.
bool SlotNeedsStorage(const BandWork& work, const std::vector<BsdfEngineLayer>& layers, int N)
{
    if (work.own.size() < layers.size())
        return true;
    for (std::size_t s = 0; s < layers.size(); ++s) {
        if (!GlassRoutineLayer(layers[s].kind))
            continue;
        const BsdfMatrixSet& m = work.own[s];
        for (const DenseMatrix* x : {&m.Tf, &m.Tb, &m.Rf, &m.Rb})
            if (!x->HasStorage() || x->Rows() != N || x->Columns() != N)
                return true;
    }
    return false;
}

// Gives a slot that storage before its first band, so that its first touch can be made on
// another thread than the one preparing the bands. A specular layer's storage made here holds
// zeros, which its matrices keep off the diagonal.
void GiveSlotStorage(BandWork& work, const std::vector<BsdfEngineLayer>& layers, int N)
{
    const std::size_t n = layers.size();
    if (work.own.size() < n)
        work.own.resize(n);
    work.ownSpecular.resize(n, 0);
    for (std::size_t s = 0; s < n; ++s) {
        if (!GlassRoutineLayer(layers[s].kind))
            continue;
        BsdfMatrixSet& m = work.own[s];
        bool fresh = true;
        for (DenseMatrix* x : {&m.Tf, &m.Tb, &m.Rf, &m.Rb}) {
            if (!x->HasStorage() || x->Rows() != N || x->Columns() != N)
                x->Resize(N, N);
            else
                fresh = false;
        }
        if (fresh && layers[s].kind == kBsdfLayerSpecular)
            work.ownSpecular[s] = 1;
    }
}

using Singular = std::function<void(const char* where, int interface)>;

// A row of the operands of a forward step where a diagonal stack (Lambda Q's diagonal lq, B's
// b) meets a full layer: t1 = I - lq (w Rf), a3 = b (w Rf), lT = w Tb, w the row's weight.
void ForwardOperandsRow(int N, double w, double lq, double b, const double* __restrict rf,
                        const double* __restrict tb, const double* __restrict id, double* __restrict t1,
                        double* __restrict a3, double* __restrict lT)
{
    for (int c = 0; c < N; ++c) {
        const double y = w * rf[c];
        t1[c] = id[c] - lq * y;
        a3[c] = b * y;
        lT[c] = w * tb[c];
    }
}

// A row of its results: TfFwd = a1 Lambda A, t2 = a1 Lambda Q, RfFwd = R + a3 Lambda A and
// k2 = B + a3 Lambda Q, with Lambda A and Lambda Q diagonal (dA, dQ).
void ForwardResultsRow(int N, const double* __restrict dA, const double* __restrict dQ,
                       const double* __restrict a1, const double* __restrict a3, const double* __restrict rr,
                       const double* __restrict br, double* __restrict tf, double* __restrict t2,
                       double* __restrict rf, double* __restrict k2)
{
    for (int c = 0; c < N; ++c) {
        tf[c] = a1[c] * dA[c];
        t2[c] = a1[c] * dQ[c];
        rf[c] = rr[c] + a3[c] * dA[c];
        k2[c] = br[c] + a3[c] * dQ[c];
    }
}

// A row of the operands of a forward step where a full stack (Q, B, A) meets a specular layer
// (y its Lambda Rf diagonal), w the row's weight: lQ = w Q, t1 = I - lQ y, a3 = B y, lA = w A.
void FullStackOperandsRow(int N, double w, const double* __restrict y, const double* __restrict q,
                          const double* __restrict b, const double* __restrict a, const double* __restrict id,
                          double* __restrict lQ, double* __restrict t1, double* __restrict a3, double* __restrict lA)
{
    for (int c = 0; c < N; ++c) {
        const double lq = w * q[c];
        lQ[c] = lq;
        t1[c] = id[c] - lq * y[c];
        a3[c] = b[c] * y[c];
        lA[c] = w * a[c];
    }
}

// out = x + p d, d a diagonal, along a row.
void SumTimesDiagonalRow(int N, const double* __restrict x, const double* __restrict p, const double* __restrict d,
                         double* __restrict out)
{
    for (int c = 0; c < N; ++c)
        out[c] = x[c] + p[c] * d[c];
}

// out = (x + p) d, d a diagonal, along a row.
void SumThenDiagonalRow(int N, const double* __restrict x, const double* __restrict p, const double* __restrict d,
                        double* __restrict out)
{
    for (int c = 0; c < N; ++c)
        out[c] = (x[c] + p[c]) * d[c];
}

// The sweeps of the adding method as written, every product and inverse on full matrices: the
// reference the structured sweeps are checked against. False after singular().
bool PlainSweeps(Engine& e, const BandWork& work, int n, const Singular& singular)
{
    std::fill(e.forwardZeros.begin(), e.forwardZeros.end(), 0);
    // Forward sweep: the stack of layers 0..i.
    const BsdfMatrixSet& first = *work.layers[0];
    first.Tf.CopyTo(e.tfFwd[0]);
    first.Rf.CopyTo(e.rfFwd[0]);
    first.Tb.CopyTo(e.tbFwd[0]);
    first.Rb.CopyTo(e.rbFwd[0]);
    for (int i = 1; i < n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const BsdfMatrixSet& L = *work.layers[s];
        const DenseMatrix& A = e.tfFwd[s - 1];
        const DenseMatrix& R = e.rfFwd[s - 1];
        const DenseMatrix& B = e.tbFwd[s - 1];
        const DenseMatrix& Q = e.rbFwd[s - 1];
        // K1 = inv(I - Lambda Q Lambda Rf_i). The other order needs no inverse of its own:
        // inv(I - Lambda Rf_i Lambda Q) = I + Lambda Rf_i K1 Lambda Q.
        if (!e.InterReflection(Q, L.Rf, e.k1)) {
            singular("front", i);
            return false;
        }
        // TfFwd = Tf_i K1 Lambda A
        Product(L.Tf, e.k1, e.t1);
        LambdaTimes(e.lambda, A, e.x);
        Product(e.t1, e.x, e.tfFwd[s]);
        // RbFwd = Rb_i + Tf_i K1 Lambda Q Lambda Tb_i
        LambdaTimes(e.lambda, Q, e.x);
        Product(e.t1, e.x, e.t2);
        LambdaTimes(e.lambda, L.Tb, e.x);
        Product(e.t2, e.x, e.p);
        L.Rb.Add(e.p, e.rbFwd[s]);
        // k2 = B inv(I - Lambda Rf_i Lambda Q) = B + B Lambda Rf_i K1 Lambda Q
        LambdaTimes(e.lambda, L.Rf, e.y);
        Product(B, e.y, e.t1);
        Product(e.t1, e.k1, e.t2);
        LambdaTimes(e.lambda, Q, e.x);
        Product(e.t2, e.x, e.p);
        B.Add(e.p, e.k2);
        // RfFwd = R + k2 Lambda Rf_i Lambda A
        Product(e.k2, e.y, e.t1);
        LambdaTimes(e.lambda, A, e.x);
        Product(e.t1, e.x, e.p);
        R.Add(e.p, e.rfFwd[s]);
        // TbFwd = k2 Lambda Tb_i
        LambdaTimes(e.lambda, L.Tb, e.x);
        Product(e.k2, e.x, e.tbFwd[s]);
    }

    // Backward sweep: the stack of layers i..n-1.
    const BsdfMatrixSet& last = *work.layers[static_cast<std::size_t>(n - 1)];
    last.Rf.CopyTo(e.rfBwd[static_cast<std::size_t>(n - 1)]);
    last.Tb.CopyTo(e.tbBwd[static_cast<std::size_t>(n - 1)]);
    for (int i = n - 2; i >= 0; --i) {
        const auto s = static_cast<std::size_t>(i);
        const BsdfMatrixSet& L = *work.layers[s];
        const DenseMatrix& F = e.rfBwd[s + 1];
        const DenseMatrix& G = e.tbBwd[s + 1];
        if (!e.InterReflection(F, L.Rb, e.k1)) {
            singular("back", i + 1);
            return false;
        }
        // RfBwd = Rf_i + Tb_i K Lambda F Lambda Tf_i, TbBwd = Tb_i K Lambda G
        Product(L.Tb, e.k1, e.t1);
        LambdaTimes(e.lambda, F, e.x);
        Product(e.t1, e.x, e.t2);
        LambdaTimes(e.lambda, L.Tf, e.x);
        Product(e.t2, e.x, e.p);
        L.Rf.Add(e.p, e.rfBwd[s]);
        LambdaTimes(e.lambda, G, e.x);
        Product(e.t1, e.x, e.tbBwd[s]);
    }

    // The inter-reflection at every interface j (between layers j-1 and j).
    for (int jf = 1; jf < n; ++jf) {
        const auto s = static_cast<std::size_t>(jf);
        if (!e.InterReflection(e.rbFwd[s - 1], e.rfBwd[s], e.interP[s])) {
            singular("absorptance", jf);
            return false;
        }
    }
    return true;
}

// The same sweeps using the layers' structure: every inverse is applied by a solve instead of
// formed, the products with diagonal (specular) operands are scalings, and the backward
// stacks of the outdoor layer alone, which no result uses, are not made. False after
// singular().
bool StructuredSweeps(const WavelengthContext& ctx, Engine& e, const BandWork& work, int n,
                      const Singular& singular)
{
    // Specular layers have diagonal matrices, and so has a stack of them (the forward stack of
    // layers 0..i, the backward one of i..n-1): a step of two of them goes patch by patch, and
    // every product with one of them is a scaling.
    auto specular = [&](int i) { return ctx.layers[static_cast<std::size_t>(i)].kind == kBsdfLayerSpecular; };
    const BsdfMatrixSet& first = *work.layers[0];
    if (specular(0) && n > 1) {
        // Only the diagonal to copy, into stacks whose zeros are kept (a single layer's stack is
        // handed to the results).
        const int N = first.Tf.Rows();
        DenseMatrix* stacks[] = {&e.tfFwd[0], &e.rfFwd[0], &e.tbFwd[0], &e.rbFwd[0]};
        if (!(e.forwardZeros[0] != 0 && e.tfFwd[0].Rows() == N && e.tfFwd[0].HasStorage()))
            for (DenseMatrix* m : stacks) {
                Square(*m, N);
                m->Zero();
            }
        e.forwardZeros[0] = 1;
        const DenseMatrix* layer[] = {&first.Tf, &first.Rf, &first.Tb, &first.Rb};
        for (int m = 0; m < 4; ++m)
            for (int k = 0; k < N; ++k)
                (*stacks[m])[k][k] = (*layer[m])[k][k];
    } else {
        e.forwardZeros[0] = 0;
        first.Tf.CopyTo(e.tfFwd[0]);
        first.Rf.CopyTo(e.rfFwd[0]);
        first.Tb.CopyTo(e.tbFwd[0]);
        first.Rb.CopyTo(e.rbFwd[0]);
    }
    std::vector<char>& forwardDiagonal = e.forwardDiagonal;
    std::vector<char>& backwardDiagonal = e.backwardDiagonal;
    for (int i = 0; i < n; ++i)
        e.layerDiagonal[static_cast<std::size_t>(i)] = specular(i) ? 1 : 0;
    for (int i = 0; i < n; ++i)
        forwardDiagonal[static_cast<std::size_t>(i)] =
            specular(i) && (i == 0 || forwardDiagonal[static_cast<std::size_t>(i - 1)]);
    for (int i = n - 1; i >= 0; --i)
        backwardDiagonal[static_cast<std::size_t>(i)] =
            specular(i) && (i == n - 1 || backwardDiagonal[static_cast<std::size_t>(i + 1)]);
    // Forward sweep: the stack of layers 0..i from that of 0..i-1 (A, R, B, Q its Tf, Rf, Tb,
    // Rb) and layer i. With K1 = inv(I - Lambda Q Lambda Rf_i):
    //   TfFwd = Tf_i K1 Lambda A,   RbFwd = Rb_i + Tf_i K1 Lambda Q Lambda Tb_i,
    //   k2 = B inv(I - Lambda Rf_i Lambda Q) = B + B Lambda Rf_i K1 Lambda Q,
    //   RfFwd = R + k2 Lambda Rf_i Lambda A = R + B Lambda Rf_i K1 Lambda A,
    //   TbFwd = k2 Lambda Tb_i.
    // The last step's inter-reflection is that of the last interface: it is kept for the
    // absorptances.
    for (int i = 1; i < n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const BsdfMatrixSet& L = *work.layers[s];
        const DenseMatrix& A = e.tfFwd[s - 1];
        const DenseMatrix& R = e.rfFwd[s - 1];
        const DenseMatrix& B = e.tbFwd[s - 1];
        const DenseMatrix& Q = e.rbFwd[s - 1];
        InverseProducts& k1 = i == n - 1 ? e.inter[s] : e.step;
        const bool stackDiagonal = forwardDiagonal[s - 1] != 0;
        const bool layerDiagonal = specular(i);
        if (stackDiagonal && layerDiagonal) {
            const int N = L.Tf.Rows();
            // The stacks below the last are written by the sweeps only: once zeroed off the
            // diagonal by this step, they stay so until a full step writes them.
            const bool zeroed = e.forwardZeros[s] != 0 && e.tfFwd[s].Rows() == N && e.tfFwd[s].HasStorage();
            if (!zeroed)
                for (DenseMatrix* m : {&e.tfFwd[s], &e.rfFwd[s], &e.tbFwd[s], &e.rbFwd[s]}) {
                    Square(*m, N);
                    m->Zero();
                }
            // The last step's matrices are handed to the results.
            e.forwardZeros[s] = i == n - 1 ? 0 : 1;
            if (i == n - 1) {
                Square(e.t1, N);
                e.t1.Zero();
            }
            for (int k = 0; k < N; ++k) {
                const double w = e.lambda[static_cast<std::size_t>(k)];
                const double lq = w * Q[k][k], y = w * L.Rf[k][k];
                const double d = 1.0 - lq * y;
                if (i == n - 1)
                    e.t1[k][k] = d;
                const double inverse = 1.0 / d;
                if (!std::isfinite(inverse)) {
                    singular("front", i);
                    return false;
                }
                const double a1 = L.Tf[k][k] * inverse, a3 = B[k][k] * y * inverse;
                const double lA = w * A[k][k], lT = w * L.Tb[k][k];
                e.tfFwd[s][k][k] = a1 * lA;
                e.rbFwd[s][k][k] = L.Rb[k][k] + a1 * lq * lT;
                e.rfFwd[s][k][k] = R[k][k] + a3 * lA;
                e.tbFwd[s][k][k] = (B[k][k] + a3 * lq) * lT;
            }
            if (i == n - 1 && !k1.Set(e.t1)) {
                singular("front", i);
                return false;
            }
            continue;
        }
        const bool S = stackDiagonal, D = layerDiagonal; // one of them is false here
        e.forwardZeros[s] = 0;
        if (S) {
            // A diagonal stack meets a full layer: the element-wise products and sums of the
            // step below done in three passes, each element with the same operations.
            const int N = L.Tf.Rows();
            const auto count = static_cast<std::size_t>(N);
            e.dA.resize(count);
            e.dQ.resize(count);
            for (int k = 0; k < N; ++k) {
                const double w = e.lambda[static_cast<std::size_t>(k)];
                e.dA[static_cast<std::size_t>(k)] = w * A[k][k];
                e.dQ[static_cast<std::size_t>(k)] = w * Q[k][k];
            }
            for (DenseMatrix* m : {&e.t1, &e.a3, &e.lT, &e.t2, &e.k2, &e.tfFwd[s], &e.rfFwd[s]})
                Square(*m, N);
            // t1 = I - (Lambda Q) (Lambda Rf_i), a3 = B (Lambda Rf_i), lT = Lambda Tb_i.
            for (int r = 0; r < N; ++r)
                ForwardOperandsRow(N, e.lambda[static_cast<std::size_t>(r)], e.dQ[static_cast<std::size_t>(r)],
                                   B[r][r], L.Rf[r], L.Tb[r], e.identity[r], e.t1[r], e.a3[r], e.lT[r]);
            L.Tf.CopyTo(e.a1);
            if (!k1.Set(e.t1) || !k1.Right(e.a1) || !k1.Right(e.a3)) {
                singular("front", i);
                return false;
            }
            // a1 = Tf_i K1, a3 = B Lambda Rf_i K1: TfFwd = a1 Lambda A, t2 = a1 Lambda Q,
            // RfFwd = R + a3 Lambda A, k2 = B + a3 Lambda Q.
            for (int r = 0; r < N; ++r)
                ForwardResultsRow(N, e.dA.data(), e.dQ.data(), e.a1[r], e.a3[r], R[r], B[r], e.tfFwd[s][r], e.t2[r],
                                  e.rfFwd[s][r], e.k2[r]);
            Times(e.t2, false, e.lT, false, e.p);
            L.Rb.Add(e.p, e.rbFwd[s]);
            Times(e.k2, false, e.lT, false, e.tbFwd[s]);
            continue;
        }
        if (D) {
            // A full stack meets a specular layer: the element-wise steps below in three passes,
            // each element with the same operations; the products stay full ones.
            const int N = L.Tf.Rows();
            const auto count = static_cast<std::size_t>(N);
            e.dA.resize(count);
            e.dQ.resize(count);
            for (int k = 0; k < N; ++k) {
                const double w = e.lambda[static_cast<std::size_t>(k)];
                e.dQ[static_cast<std::size_t>(k)] = w * L.Rf[k][k]; // Lambda Rf_i
                e.dA[static_cast<std::size_t>(k)] = w * L.Tb[k][k]; // Lambda Tb_i
            }
            for (DenseMatrix* m : {&e.lQ, &e.t1, &e.a3, &e.lA, &e.rbFwd[s], &e.tbFwd[s]})
                Square(*m, N);
            // lQ = Lambda Q, t1 = I - lQ (Lambda Rf_i), a3 = B (Lambda Rf_i), lA = Lambda A.
            for (int r = 0; r < N; ++r)
                FullStackOperandsRow(N, e.lambda[static_cast<std::size_t>(r)], e.dQ.data(), Q[r], B[r], A[r],
                                     e.identity[r], e.lQ[r], e.t1[r], e.a3[r], e.lA[r]);
            L.Tf.CopyTo(e.a1);
            if (!k1.Set(e.t1) || !k1.Right(e.a1) || !k1.Right(e.a3)) {
                singular("front", i);
                return false;
            }
            // TfFwd = a1 lA; RbFwd = Rb_i + (a1 lQ) Lambda Tb_i; RfFwd = R + a3 lA;
            // TbFwd = (B + a3 lQ) Lambda Tb_i.
            e.a1.Multiply(e.lA, e.tfFwd[s]);
            e.a1.Multiply(e.lQ, e.t2);
            for (int r = 0; r < N; ++r)
                SumTimesDiagonalRow(N, L.Rb[r], e.t2[r], e.dA.data(), e.rbFwd[s][r]);
            e.a3.Multiply(e.lA, e.p);
            R.Add(e.p, e.rfFwd[s]);
            e.a3.Multiply(e.lQ, e.p);
            for (int r = 0; r < N; ++r)
                SumThenDiagonalRow(N, B[r], e.p[r], e.dA.data(), e.tbFwd[s][r]);
            continue;
        }
        const DenseMatrix& lQ = LambdaTimes(e.lambda, Q, S, e.lQ, e.dlQ);
        const DenseMatrix& y = LambdaTimes(e.lambda, L.Rf, D, e.y, e.dy);
        Times(lQ, S, y, D, e.p);
        e.identity.Subtract(e.p, e.t1);
        L.Tf.CopyTo(e.a1);
        Times(B, S, y, D, e.a3);
        if (!k1.Set(e.t1) || !k1.Right(e.a1) || !k1.Right(e.a3)) {
            singular("front", i);
            return false;
        }
        // a1 = Tf_i K1, a3 = B Lambda Rf_i K1: full matrices.
        const DenseMatrix& lA = LambdaTimes(e.lambda, A, S, e.lA, e.dlA);
        const DenseMatrix& lT = LambdaTimes(e.lambda, L.Tb, D, e.lT, e.dlT);
        Times(e.a1, false, lA, S, e.tfFwd[s]);
        Times(e.a1, false, lQ, S, e.t2);
        Times(e.t2, false, lT, D, e.p);
        L.Rb.Add(e.p, e.rbFwd[s]);
        Times(e.a3, false, lA, S, e.p);
        R.Add(e.p, e.rfFwd[s]);
        Times(e.a3, false, lQ, S, e.p);
        B.Add(e.p, e.k2);
        Times(e.k2, false, lT, D, e.tbFwd[s]);
    }

    // Backward sweep: the stack of layers i..n-1 from that of i+1..n-1 (F, G its Rf, Tb) and
    // layer i, down to layer 1. With K = inv(I - Lambda F Lambda Rb_i):
    //   RfBwd = Rf_i + Tb_i (K Lambda F) Lambda Tf_i,   TbBwd = Tb_i K Lambda G.
    // Only row vectors meet TbBwd: it stays a product (TimesTbBwd), with K kept as its solve.
    const BsdfMatrixSet& last = *work.layers[static_cast<std::size_t>(n - 1)];
    last.Rf.CopyTo(e.rfBwd[static_cast<std::size_t>(n - 1)]);
    for (int i = n - 2; i >= 1; --i) {
        const auto s = static_cast<std::size_t>(i);
        const BsdfMatrixSet& L = *work.layers[s];
        const bool S = backwardDiagonal[s + 1] != 0, D = specular(i);
        if (!S && D) {
            // A full stack behind a specular layer: the element-wise steps below in two passes,
            // each element with the same operations.
            const DenseMatrix& F = e.rfBwd[s + 1];
            const int N = F.Rows();
            const auto count = static_cast<std::size_t>(N);
            e.dA.resize(count);
            e.dQ.resize(count);
            for (int k = 0; k < N; ++k) {
                const double w = e.lambda[static_cast<std::size_t>(k)];
                e.dQ[static_cast<std::size_t>(k)] = w * L.Rb[k][k];
                e.dA[static_cast<std::size_t>(k)] = w * L.Tf[k][k];
            }
            Square(e.a1, N);
            Square(e.t1, N);
            // a1 = Lambda F, t1 = I - a1 (Lambda Rb_i).
            for (int r = 0; r < N; ++r) {
                const double w = e.lambda[static_cast<std::size_t>(r)];
                const double* f = F[r];
                const double* id = e.identity[r];
                double* a1 = e.a1[r];
                double* t1 = e.t1[r];
                for (int c = 0; c < N; ++c) {
                    const double x = w * f[c];
                    a1[c] = x;
                    t1[c] = id[c] - x * e.dQ[static_cast<std::size_t>(c)];
                }
            }
            if (!e.back[s].Set(e.t1) || !e.back[s].Left(e.a1)) {
                singular("back", i + 1);
                return false;
            }
            // RfBwd = Rf_i + (Tb_i a1) Lambda Tf_i.
            Square(e.rfBwd[s], N);
            for (int r = 0; r < N; ++r) {
                const double tb = L.Tb[r][r];
                const double* a1 = e.a1[r];
                const double* rf = L.Rf[r];
                double* out = e.rfBwd[s][r];
                for (int c = 0; c < N; ++c)
                    out[c] = rf[c] + (tb * a1[c]) * e.dA[static_cast<std::size_t>(c)];
            }
            continue;
        }
        LambdaTimes(e.lambda, e.rfBwd[s + 1], e.a1);
        const DenseMatrix& y = LambdaTimes(e.lambda, L.Rb, D, e.y, e.dy);
        Times(e.a1, S, y, D, e.p);
        e.identity.Subtract(e.p, e.t1);
        if (!e.back[s].Set(e.t1) || !e.back[s].Left(e.a1)) {
            singular("back", i + 1);
            return false;
        }
        // a1 = K Lambda F, diagonal when both stacks are.
        Times(L.Tb, D, e.a1, S && D, e.t2);
        const DenseMatrix& lT = LambdaTimes(e.lambda, L.Tf, D, e.lT, e.dlT);
        Times(e.t2, S && D, lT, D, e.p);
        L.Rf.Add(e.p, e.rfBwd[s]);
    }

    // The inter-reflection at the other interfaces j (between layers j-1 and j).
    for (int jf = 1; jf < n - 1; ++jf) {
        const auto s = static_cast<std::size_t>(jf);
        const bool xDiagonal = forwardDiagonal[s - 1] != 0, yDiagonal = backwardDiagonal[s] != 0;
        if (xDiagonal && !yDiagonal) {
            // t1 = I - (Lambda RbFwd) (Lambda RfBwd) in one pass, each element as below.
            const DenseMatrix& Q = e.rbFwd[s - 1];
            const DenseMatrix& F = e.rfBwd[s];
            const int N = F.Rows();
            Square(e.t1, N);
            for (int r = 0; r < N; ++r) {
                const double w = e.lambda[static_cast<std::size_t>(r)];
                const double x = w * Q[r][r];
                const double* f = F[r];
                const double* id = e.identity[r];
                double* t1 = e.t1[r];
                for (int c = 0; c < N; ++c)
                    t1[c] = id[c] - x * (w * f[c]);
            }
            if (!e.inter[s].Set(e.t1)) {
                singular("absorptance", jf);
                return false;
            }
            continue;
        }
        const DenseMatrix& x = LambdaTimes(e.lambda, e.rbFwd[s - 1], xDiagonal, e.x, e.dx);
        const DenseMatrix& y = LambdaTimes(e.lambda, e.rfBwd[s], yDiagonal, e.y, e.dy);
        Times(x, xDiagonal, y, yDiagonal, e.p);
        e.identity.Subtract(e.p, e.t1);
        if (!e.inter[s].Set(e.t1)) {
            singular("absorptance", jf);
            return false;
        }
    }
    return true;
}

// v = v TbBwd[s] of the structured sweeps: TbBwd[s] = Tb_s K_s Lambda TbBwd[s+1], and at the
// last layer its own Tb.
void TimesTbBwd(Engine& e, const BandWork& work, int n, std::vector<double>& v, std::size_t s)
{
    for (; s + 1 < static_cast<std::size_t>(n); ++s) {
        RowTimes(v, work.TbLayer(s), e.work, e.LayerDiagonal(s));
        e.back[s].Right(v);
        RowTimesLambda(v, e.lambda);
    }
    RowTimes(v, work.TbLayer(s), e.work, e.LayerDiagonal(s));
}

// The stack of one prepared band: sweeps, absorptances, outputs. Sets work.rc to 0, or to -1
// with the message in work.error.
void StackBand(const WavelengthContext& ctx, Engine& e, BandWork& work)
{
    const int n = static_cast<int>(ctx.layers.size());
    const int N = ctx.basis.patchTotal;
    const double wavelength = work.wavelength;
    fullProducts = ctx.settings.fullProducts;

    for (int i = 0; i < n; ++i) {
        const bool specular = ctx.layers[static_cast<std::size_t>(i)].kind == kBsdfLayerSpecular;
        const auto s = static_cast<std::size_t>(i);
        if (const LayerHemispherical* kept = work.hemispherical[s]) {
            e.hTf[s] = kept->Tf, e.hTb[s] = kept->Tb, e.hRf[s] = kept->Rf, e.hRb[s] = kept->Rb;
            e.af[s] = kept->af, e.ab[s] = kept->ab;
            continue;
        }
        CalcHemispherical(work.TfLayer(s), ctx.basis, specular, e.hTf[s]);
        CalcHemispherical(work.TbLayer(s), ctx.basis, specular, e.hTb[s]);
        CalcHemispherical(work.RfLayer(s), ctx.basis, specular, e.hRf[s]);
        CalcHemispherical(work.RbLayer(s), ctx.basis, specular, e.hRb[s]);
        CalcLayerAbsorptance(e.hTf[s], e.hRf[s], e.af[s]);
        CalcLayerAbsorptance(e.hTb[s], e.hRb[s], e.ab[s]);
    }

    const Singular singular = [&](const char* where, int i) {
        work.error = "Error: the inter-reflection between the layers " + std::to_string(i) + " and " +
                     std::to_string(i + 1) + " (" + where + ") at wavelength " +
                     Format("%.3f", wavelength) + " has no finite solution.";
        work.rc = -1;
    };

    const bool plain = ctx.settings.fullProducts;
    // Which stacks are diagonal: the structured sweeps say; full-product runs treat none so.
    for (auto* flags : {&e.forwardDiagonal, &e.backwardDiagonal, &e.layerDiagonal})
        flags->assign(static_cast<std::size_t>(n), 0);
    if (plain) {
        if (!PlainSweeps(e, work, n, singular))
            return;
    } else if (!StructuredSweeps(ctx, e, work, n, singular)) {
        return;
    }

    // v = v P_j: the inter-reflection at interface j (between layers j-1 and j) applied to a
    // row vector, P_j = inv(I - Lambda RbFwd[j-1] Lambda RfBwd[j]); the other order S_j as
    // v S_j = v + v Lambda RfBwd[j] P_j Lambda RbFwd[j-1].
    auto applyP = [&](std::vector<double>& v, std::size_t jf) {
        if (plain)
            RowTimes(v, e.interP[jf], e.work);
        else
            e.inter[jf].Right(v);
    };
    auto timesTbBwd = [&](std::vector<double>& v, std::size_t s) {
        if (plain)
            RowTimes(v, e.tbBwd[s], e.work);
        else
            TimesTbBwd(e, work, n, v, s);
    };
    auto applyS = [&](std::vector<double>& v, std::size_t jf) {
        e.u = v;
        RowTimesLambda(e.u, e.lambda);
        RowTimes(e.u, e.rfBwd[jf], e.work, e.BackwardDiagonal(jf));
        applyP(e.u, jf);
        RowTimesLambda(e.u, e.lambda);
        RowTimes(e.u, e.rbFwd[jf - 1], e.work, e.ForwardDiagonal(jf - 1));
        for (std::size_t c = 0; c < v.size(); ++c)
            v[c] += e.u[c];
    };

    // Absorptance of every layer for front and back incidence.
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // The layer's absorptances with the inter-reflection at its two faces, each found once.
        if (i > 0) {
            e.v = e.af[s];
            applyP(e.v, s);
        }
        if (i < n - 1) {
            e.abS = e.ab[s];
            applyS(e.abS, s + 1);
        }
        const std::vector<double> afP = i > 0 ? e.v : std::vector<double>();
        // Front incidence: light reaching layer i from the front ...
        std::vector<double>& front = e.AbsFront[s];
        if (i == 0) {
            front = e.af[s];
        } else {
            e.v = afP;
            RowTimesLambda(e.v, e.lambda);
            RowTimes(e.v, e.tfFwd[s - 1], e.work, e.ForwardDiagonal(s - 1));
            front = e.v;
        }
        // ... and from the back, after reflection by the layers behind it.
        if (i < n - 1) {
            e.v = e.abS;
            RowTimesLambda(e.v, e.lambda);
            RowTimes(e.v, e.rfBwd[s + 1], e.work, e.BackwardDiagonal(s + 1));
            RowTimesLambda(e.v, e.lambda);
            RowTimes(e.v, e.tfFwd[s], e.work, e.ForwardDiagonal(s));
            for (int c = 0; c < N; ++c)
                front[static_cast<std::size_t>(c)] += e.v[static_cast<std::size_t>(c)];
        }
        // Back incidence: light reaching layer i from the back ...
        std::vector<double>& back = e.AbsBack[s];
        if (i == n - 1) {
            back = e.ab[s];
        } else {
            e.v = e.abS;
            RowTimesLambda(e.v, e.lambda);
            timesTbBwd(e.v, s + 1);
            back = e.v;
        }
        // ... and from the front, after reflection by the layers before it.
        if (i > 0) {
            e.v = afP;
            RowTimesLambda(e.v, e.lambda);
            RowTimes(e.v, e.rbFwd[s - 1], e.work, e.ForwardDiagonal(s - 1));
            RowTimesLambda(e.v, e.lambda);
            timesTbBwd(e.v, s);
            for (int c = 0; c < N; ++c)
                back[static_cast<std::size_t>(c)] += e.v[static_cast<std::size_t>(c)];
        }
    }

    const auto top = static_cast<std::size_t>(n - 1);
    if (n == 1) {
        // A single layer is its own system (with the rescaling of CalcLayerAbsorptance).
        e.sysTf = e.hTf[0];
        e.sysTb = e.hTb[0];
        e.sysRf = e.hRf[0];
        e.sysRb = e.hRb[0];
    } else {
        CalcHemispherical(e.tfFwd[top], ctx.basis, ctx.allSpecular, e.sysTf);
        CalcHemispherical(e.tbFwd[top], ctx.basis, ctx.allSpecular, e.sysTb);
        CalcHemispherical(e.rfFwd[top], ctx.basis, ctx.allSpecular, e.sysRf);
        CalcHemispherical(e.rbFwd[top], ctx.basis, ctx.allSpecular, e.sysRb);
    }

    if (ctx.settings.debugMode && !ctx.settings.debugFolder.empty()) {
        const std::string path =
            (std::filesystem::path(ctx.settings.debugFolder) / "RawData.csv").string();
        if (std::FILE* file = OpenOutputFile(path, DebugFileStarted() ? "a" : "w")) {
            DebugFileStarted() = true;
            const std::string head = "WL = " + Format("%f", wavelength) + "\n";
            std::fwrite(head.data(), 1, head.size(), file);
            WriteDebugBlock(file, e, n, N);
            std::fclose(file);
        }
    }

    // Outputs.
    work.system.wavelength = wavelength;
    // The system's matrices change places with the band's storage: without a sink the result
    // takes them (and the engine sizes new ones at the next band); with one, the storage of a
    // band taken before comes back to the engine.
    std::swap(work.system.matrices.Tf, e.tfFwd[top]);
    std::swap(work.system.matrices.Tb, e.tbFwd[top]);
    std::swap(work.system.matrices.Rf, e.rfFwd[top]);
    std::swap(work.system.matrices.Rb, e.rbFwd[top]);
    work.T = e.sysTf[0];
    work.Rf = e.sysRf[0];
    work.Rb = e.sysRb[0];
    work.absorptance.assign(static_cast<std::size_t>(n), 0.0);
    work.set = std::make_unique<WavelengthMatrixSet>(wavelength);
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        work.absorptance[s] = e.AbsFront[s][0];
        work.set->AppendFirst(RowMatrix(e.AbsFront[s]));
        work.set->AppendSecond(RowMatrix(e.AbsBack[s]));
    }
    work.set->SetMatrix1(RowMatrix(e.sysTf));
    work.set->SetMatrix2(RowMatrix(e.sysTb));
    work.set->SetMatrix3(RowMatrix(e.sysRf));
    work.set->SetMatrix4(RowMatrix(e.sysRb));
    work.rc = 0;
}

// The results of the last band taken, repeated at this band's wavelength (the system matrices
// only when the result keeps them).
// One wavelength on the calling thread: its layers' matrices (prepare, which answers 0 or an
// error code), then its stack unless it repeats the wavelength before.
template <class Prepare>
int CalcWavelengthMatrices(const WavelengthContext& ctx, Engine& e, BandWork& work, const Prepare& prepare)
{
    const int failure = prepare();
    if (failure == 0 && !work.repeatsPrevious)
        StackBand(ctx, e, work);
    return failure;
}

void RepeatBand(const MultiLayerBsdfResult& result, bool keepSystems, BandWork& work)
{
    work.rc = 0;
    work.system.wavelength = work.wavelength;
    if (keepSystems)
        work.system.matrices = result.systems.back().matrices;
    work.T = result.T.back();
    work.Rf = result.Rf.back();
    work.Rb = result.Rb.back();
    work.absorptance.clear();
    for (const std::vector<double>& layer : result.absorptance)
        work.absorptance.push_back(layer.back());
    work.set = std::make_unique<WavelengthMatrixSet>(work.wavelength);
    const WavelengthMatrixSet& from = *result.sets.back();
    auto copy = [](const DenseMatrix* m) { return std::make_unique<DenseMatrix>(*m); };
    for (int i = 0; i < from.FirstCount(); ++i)
        work.set->AppendFirst(copy(from.GetFirstItem(i)));
    for (int i = 0; i < from.SecondCount(); ++i)
        work.set->AppendSecond(copy(from.GetSecondItem(i)));
    work.set->SetMatrix1(copy(from.GetMatrix1()));
    work.set->SetMatrix2(copy(from.GetMatrix2()));
    work.set->SetMatrix3(copy(from.GetMatrix3()));
    work.set->SetMatrix4(copy(from.GetMatrix4()));
}

// Hands on the messages held for a band: into the deferral bound to this thread, or out.
void PassOn(DeferredMessages& held)
{
    if (held.Empty())
        return;
    if (DeferredMessages* outer = BoundDeferredMessages()) {
        for (const DeferredMessages::Entry& entry : held.Entries())
            outer->Add(entry);
        held = DeferredMessages();
        return;
    }
    held.Release();
}

std::vector<BandWork>& BandRing()
{
    static std::vector<BandWork> ring;
    return ring;
}

void ReleaseBandRing()
{
    BandRing().clear();
}

struct FrittedRelease {
    const FrittedGlassServices& fritted;
    bool armed = false;
    ~FrittedRelease()
    {
        if (armed && fritted.release)
            fritted.release();
    }
};

} // namespace

namespace {
FrittedGlassServices& TheFrittedGlassServices()
{
    static FrittedGlassServices services;
    return services;
}
} // namespace

void SetFrittedGlassServices(FrittedGlassServices services)
{
    TheFrittedGlassServices() = std::move(services);
}

const FrittedGlassServices& RegisteredFrittedGlassServices()
{
    return TheFrittedGlassServices();
}

int CalcMultiLayerBsdf(const std::vector<BsdfEngineLayer>& layers,
                       const BsdfEngineSettings& settings, const BsdfEngineServices& services,
                       MultiLayerBsdfResult& result)
{
    result = MultiLayerBsdfResult();
    KeepMatricesInTheHeap();
    const int n = static_cast<int>(layers.size());
    if (n < 1 || n > kMaxBsdfLayers) {
        ShowMessage("Error: a BSDF calculation needs 1 to " + std::to_string(kMaxBsdfLayers) +
                    " layers; this system has " + std::to_string(n) + ".");
        return -1;
    }

    // Layers that bring their own data and basis.
    AngleBasis basis;
    std::vector<GridLayer> grid(static_cast<std::size_t>(n));
    FrittedRelease fritted{services.fritted};
    for (int i = 0; i < n; ++i) {
        const BsdfEngineLayer& layer = layers[static_cast<std::size_t>(i)];
        if (layer.kind == kBsdfLayerFile) {
            if (settings.singleBand) {
                ShowMessage("Single band BSDF calculation is not implemented yet.");
                return -1;
            }
            AngleBasis own;
            bool columns = true;
            if (ReadBsdfXmlAngleBasis(layer.bsdfPath, own, columns) != 0) {
                char text[512];
                std::snprintf(text, sizeof text, "Error: Layer %d has wrong BSDF basis in file (%s).",
                              i + 1, layer.bsdfPath.c_str());
                ShowMessage(text);
                return -1;
            }
            if (basis.ringCount > 0) {
                if (!own.Equals(basis)) {
                    ShowMessage("BTDF Shading layers with different bases cannot be combined in a "
                                "single glazing system");
                    return -1;
                }
            } else {
                basis = own;
            }
            if (theProgressDlg)
                theProgressDlg->SetLine1("Reading BSDF XML file for layer " + std::to_string(i + 1));
            const int loaded =
                LoadBsdfLayerFile(layer.bsdfPath, layer.openness, grid[static_cast<std::size_t>(i)].file);
            if (theProgressDlg)
                theProgressDlg->SetLine1("");
            if (loaded != 0) {
                ShowMessage("Error: Load BSDF data for ID = " + std::to_string(layer.shadingLayerId) +
                            ", Layer = " + std::to_string(i + 1));
                return -1;
            }
        } else if (layer.kind == kBsdfLayerFritted) {
            if (!services.fritted.calc ||
                (services.fritted.load && services.fritted.load(i) != 0)) {
                ShowMessage("Error: the fritted glass of layer " + std::to_string(i + 1) +
                            " could not be prepared.");
                return -1;
            }
            fritted.armed = true;
        }
    }
    if (basis.ringCount == 0) {
        basis.LoadStandard(settings.matrixBasis);
        if (basis.patchTotal < 1) {
            ShowMessage("Error: no angle basis of type " + std::to_string(settings.matrixBasis) +
                        " could be read.");
            return -1;
        }
    }
    SetGlobalDiagonalMatrix(basis);
    result.basis = basis;
    result.infrared.assign(static_cast<std::size_t>(n), BsdfLayerInfrared{});

    const std::vector<double> wavelengths = BsdfRunWavelengths(layers, settings);
    const int count = static_cast<int>(wavelengths.size());
    for (int i = 0; i < n; ++i) {
        const BsdfEngineLayer& layer = layers[static_cast<std::size_t>(i)];
        GridLayer& g = grid[static_cast<std::size_t>(i)];
        g.T.resize(static_cast<std::size_t>(count));
        g.Rf.resize(static_cast<std::size_t>(count));
        g.Rb.resize(static_cast<std::size_t>(count));
        for (int j = 0; j < count; ++j) {
            const double w = wavelengths[static_cast<std::size_t>(j)];
            if (settings.singleBand) {
                // Two points: solar, then visible, from the layer's own first two points.
                auto at = [&](const std::vector<double>& v) {
                    return static_cast<std::size_t>(j) < v.size() ? v[static_cast<std::size_t>(j)]
                                                                  : 0.0;
                };
                g.T[static_cast<std::size_t>(j)] = at(layer.T);
                g.Rf[static_cast<std::size_t>(j)] = at(layer.Rf);
                g.Rb[static_cast<std::size_t>(j)] = at(layer.Rb);
            } else {
                g.T[static_cast<std::size_t>(j)] = InterpolateSpectralValue(layer.wavelengths, layer.T, w);
                g.Rf[static_cast<std::size_t>(j)] = InterpolateSpectralValue(layer.wavelengths, layer.Rf, w);
                g.Rb[static_cast<std::size_t>(j)] = InterpolateSpectralValue(layer.wavelengths, layer.Rb, w);
            }
        }
    }
    const bool allSpecular = std::all_of(layers.begin(), layers.end(), [](const BsdfEngineLayer& l) {
        return l.kind == kBsdfLayerSpecular;
    });

    WavelengthContext ctx{basis, layers, grid, settings, services, allSpecular, result.infrared};
    result.absorptance.assign(static_cast<std::size_t>(n), {});

    // Bands are prepared in order on this thread (where the devices and the glass library are
    // called), stacked on the run's threads as soon as they are prepared, and their results
    // taken in order on this thread: the results do not depend on the thread count. A ring of
    // band slots bounds the bands in flight; no thread waits for others at fixed points. Debug
    // runs write their files in order on one thread.
    const int threads = settings.debugMode ? 1 : std::max(1, settings.threads);
    // Four bands a thread: the thread that prepares them stacks one itself when the ring is full,
    // and with fewer the others ran out of prepared bands meanwhile.
    const int slots = threads == 1 ? 1 : 4 * threads + 2;
    auto& engines = WorkerEngines();
    if (engines.size() < static_cast<std::size_t>(threads))
        engines.resize(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        auto& engine = engines[static_cast<std::size_t>(t)];
        if (!engine)
            engine = std::make_unique<Engine>();
        engine->SetLambda(basis);
        engine->Size(n);
    }
    std::vector<std::vector<std::unique_ptr<DeviceCacheEntry>>> cache(static_cast<std::size_t>(n));
    // The band slots are kept from one run to the next (runs are one at a time, as the engines
    // are), so their N x N storage is not taken and zeroed anew by every run.
    std::vector<BandWork>& ring = BandRing();
    if (ring.size() < static_cast<std::size_t>(slots))
        ring.resize(static_cast<std::size_t>(slots));
    auto slotOf = [&](int j) -> BandWork& { return ring[static_cast<std::size_t>(j % slots)]; };
    std::vector<LayerInputs> previousInputs;
    bool havePrevious = false;
    int outcome = 0;

    const auto& sink = services.systemSink;
    // On several threads the system matrices go to the sink in parts on the run's threads when
    // it takes them so (see BsdfEngineServices); a band slot is then prepared again only once
    // every part has had the bands that use its matrices.
    const int parts = threads > 1 && n > 1 && sink && services.systemSinkSize && services.systemSinkPart
                          ? threads
                          : 0;
    // The system matrices of the last band taken (a repeated band's are these), and their copy
    // when the slot that holds them is prepared again before a band after them is taken.
    const BsdfMatrixSet* lastSystem = nullptr;
    BsdfMatrixSet heldSystem;
    // Takes a stacked band's results; false (with the message shown) when the band failed.
    auto take = [&](BandWork& work) {
        PassOn(work.messages);
        if (work.repeatsPrevious)
            RepeatBand(result, !sink, work);
        if (work.rc != 0) {
            ShowMessage(work.error);
            outcome = work.rc;
            return false;
        }
        if (!work.repeatsPrevious)
            lastSystem = &work.system.matrices;
        if (sink && parts == 0)
            sink(result.wavelengths.size(), work.wavelength, *lastSystem);
        result.wavelengths.push_back(work.wavelength);
        result.T.push_back(work.T);
        result.Rf.push_back(work.Rf);
        result.Rb.push_back(work.Rb);
        for (int i = 0; i < n; ++i)
            result.absorptance[static_cast<std::size_t>(i)].push_back(work.absorptance[static_cast<std::size_t>(i)]);
        if (!sink)
            result.systems.push_back(std::move(work.system));
        result.sets.push_back(std::move(work.set));
        return true;
    };
    // Prepares band j into its slot: 0, a failure code after its message, or -1 for a Cancel.
    // A band with the inputs of the band before repeats its results and needs no stack.
    auto prepare = [&](int j, BandWork& work) {
        const double w = wavelengths[static_cast<std::size_t>(j)];
        if (theProgressDlg) {
            char text[64];
            if (count < 3)
                std::snprintf(text, sizeof text, "Wavelength %.4f", w);
            else
                std::snprintf(text, sizeof text, "Wavelength %.4f (%d/%d)", w, j + 1, count);
            theProgressDlg->SetLine2(text);
            // The bar counts the wavelengths.
            if (count >= 3) {
                if (j == 0)
                    theProgressDlg->SetRange(0, count);
                theProgressDlg->SetPos(j + 1);
            }
            PumpMessages();
            if (theProgressDlg->IsCancelled())
                return -1;
        }
        const int band = settings.singleBand ? (j == 0 ? 0 : 1) : BsdfBandOfWavelength(w);
        const bool reuse = j > 0 && !settings.singleBand;
        std::vector<LayerInputs> inputs(static_cast<std::size_t>(n));
        bool anyFile = false;
        for (int i = 0; i < n; ++i) {
            const GridLayer& g = grid[static_cast<std::size_t>(i)];
            LayerInputs& in = inputs[static_cast<std::size_t>(i)];
            in.kind = layers[static_cast<std::size_t>(i)].kind;
            in.band = band;
            in.T = g.T[static_cast<std::size_t>(j)];
            in.Rf = g.Rf[static_cast<std::size_t>(j)];
            in.Rb = g.Rb[static_cast<std::size_t>(j)];
            anyFile = anyFile || in.kind == kBsdfLayerFile;
        }
        work.j = j;
        work.wavelength = w;
        work.rc = 0;
        work.error.clear();
        work.messages = DeferredMessages();
        work.repeatsPrevious = reuse && havePrevious && !anyFile && inputs == previousInputs;
        previousInputs = std::move(inputs);
        havePrevious = true;
        if (work.repeatsPrevious)
            return 0;
        // Its stack will take the place of the slot's matrices while bands before it may still
        // repeat them.
        if (sink && threads > 1 && parts == 0 && lastSystem == &work.system.matrices) {
            lastSystem->CopyTo(heldSystem);
            lastSystem = &heldSystem;
        }
        // On several threads its messages wait for its turn (see BandWork::messages).
        const DeferredMessagesBinding held(threads > 1 ? &work.messages : BoundDeferredMessages());
        return PrepareBand(ctx, work, previousInputs, band, reuse, cache);
    };

    if (threads == 1) {
        for (int j = 0; j < count; ++j) {
            BandWork& work = slotOf(j);
            const int failure =
                CalcWavelengthMatrices(ctx, *engines[0], work, [&] { return prepare(j, work); });
            if (failure == -1 && theProgressDlg && theProgressDlg->IsCancelled())
                return -1;
            if (failure != 0)
                return failure;
            if (!take(work))
                return outcome;
        }
        return 0;
    }

    // The stacking threads take prepared slots from the queue; every way out stops and joins
    // them first.
    struct Pipeline {
        std::mutex mutex;
        std::condition_variable prepared, stacked;
        std::deque<int> queue; // bands prepared and not yet taken by a stacking thread
        std::vector<char> done;
        // Per slot used by the run: 0 lacks its storage, 1 being given it, 2 has it.
        std::vector<char> storage;
        int nextStorage = 0;
        bool quit = false;
        std::vector<std::thread> stackers;
        // The sink in parts: the bands taken so far, per part the next band it is handed and
        // whether a thread is handing it bands, per slot the slot whose system matrices its
        // band has (a repeated band has its predecessor's) and the last band that uses them.
        int published = 0;
        std::vector<int> cursor;
        std::vector<char> claimed;
        std::vector<int> source, lastUser;
        std::vector<std::vector<int>> sourcesOf; // per thread: the slots of the bands it hands over
        void Stop()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                quit = true;
                queue.clear();
            }
            prepared.notify_all();
            for (std::thread& t : stackers)
                if (t.joinable())
                    t.join();
        }
        ~Pipeline() { Stop(); }
    } pipe;
    pipe.done.assign(static_cast<std::size_t>(slots), 0);
    pipe.cursor.assign(static_cast<std::size_t>(parts), 0);
    pipe.claimed.assign(static_cast<std::size_t>(parts), 0);
    pipe.source.assign(static_cast<std::size_t>(slots), 0);
    pipe.lastUser.assign(static_cast<std::size_t>(slots), -1);
    // With the lock held: the bands every part has been handed; whether a part waits for bands
    // and no thread hands them; whether band k's slot may be prepared.
    auto handedToAll = [&] {
        int least = pipe.published;
        for (int c : pipe.cursor)
            least = std::min(least, c);
        return least;
    };
    auto partWaiting = [&] {
        for (int p = 0; p < parts; ++p)
            if (!pipe.claimed[static_cast<std::size_t>(p)] && pipe.cursor[static_cast<std::size_t>(p)] < pipe.published)
                return true;
        return false;
    };
    auto slotFree = [&](int k) {
        return parts == 0 || pipe.lastUser[static_cast<std::size_t>(k % slots)] < handedToAll();
    };
    // Hands the bands taken so far to a part that waits for them; false when none does. Called
    // and returning with the lock held.
    pipe.sourcesOf.resize(static_cast<std::size_t>(threads));
    auto runPart = [&](std::unique_lock<std::mutex>& lock, int thread) {
        for (int p = 0; p < parts; ++p) {
            const auto pu = static_cast<std::size_t>(p);
            const int from = pipe.cursor[pu], to = pipe.published;
            if (pipe.claimed[pu] || from >= to)
                continue;
            pipe.claimed[pu] = 1;
            std::vector<int>& sources = pipe.sourcesOf[static_cast<std::size_t>(thread)];
            sources.clear();
            for (int j = from; j < to; ++j)
                sources.push_back(pipe.source[static_cast<std::size_t>(j % slots)]);
            lock.unlock();
            for (int j = from; j < to; ++j)
                services.systemSinkPart(static_cast<std::size_t>(j),
                                        ring[static_cast<std::size_t>(sources[static_cast<std::size_t>(j - from)])]
                                            .system.matrices,
                                        p, parts);
            lock.lock();
            pipe.cursor[pu] = to;
            pipe.claimed[pu] = 0;
            pipe.stacked.notify_all();
            return true;
        }
        return false;
    };
    // The slots' storage missing at the start of the run (a process's first shaded runs) is
    // given by the stacking threads while this one prepares the first bands: the first touch of
    // that memory is shared out instead of falling on the thread that prepares every band.
    const int slotsUsed = std::min(slots, count);
    const int N = basis.patchTotal;
    pipe.storage.assign(static_cast<std::size_t>(slotsUsed), 2);
    for (int k = 0; k < slotsUsed; ++k)
        if (SlotNeedsStorage(ring[static_cast<std::size_t>(k)], layers, N))
            pipe.storage[static_cast<std::size_t>(k)] = 0;
    // Slot k to the thread that claims it: 0 when it has its storage or another thread gives it.
    auto claimStorage = [&](int k) {
        std::lock_guard<std::mutex> lock(pipe.mutex);
        if (pipe.storage[static_cast<std::size_t>(k)] != 0)
            return false;
        pipe.storage[static_cast<std::size_t>(k)] = 1;
        return true;
    };
    auto giveStorage = [&](int k) {
        GiveSlotStorage(ring[static_cast<std::size_t>(k)], layers, N);
        {
            std::lock_guard<std::mutex> lock(pipe.mutex);
            pipe.storage[static_cast<std::size_t>(k)] = 2;
        }
        pipe.stacked.notify_all();
    };
    // The stacking threads besides this one, which stacks a band too when it would wait. They
    // work on the caller's calculation state, as the caller does.
    CalcStateSet* const callerState = &CurrentCalcStateSet();
    if (parts > 0)
        services.systemSinkSize(N);
    // Every way out stops and joins the stacking threads before the state they use here ends.
    struct StopFirst {
        Pipeline& pipe;
        ~StopFirst() { pipe.Stop(); }
    } stopFirst{pipe};
    for (int t = 1; t < threads; ++t)
        pipe.stackers.emplace_back([&, t] {
            const CalcStateBinding binding(callerState);
            Engine& engine = *engines[static_cast<std::size_t>(t)];
            // First the storage of the slots not yet prepared, in band order.
            for (;;) {
                int k = 0;
                {
                    std::lock_guard<std::mutex> lock(pipe.mutex);
                    while (pipe.nextStorage < slotsUsed &&
                           pipe.storage[static_cast<std::size_t>(pipe.nextStorage)] != 0)
                        ++pipe.nextStorage;
                    if (pipe.quit || pipe.nextStorage >= slotsUsed)
                        break;
                    k = pipe.nextStorage++;
                    pipe.storage[static_cast<std::size_t>(k)] = 1;
                }
                giveStorage(k);
            }
            for (;;) {
                int j = 0;
                {
                    std::unique_lock<std::mutex> lock(pipe.mutex);
                    pipe.prepared.wait(lock, [&] { return pipe.quit || !pipe.queue.empty() || partWaiting(); });
                    if (pipe.quit)
                        return;
                    // The sink's parts first: they free the slots for the bands to come.
                    if (runPart(lock, t) || pipe.queue.empty())
                        continue;
                    j = pipe.queue.front();
                    pipe.queue.pop_front();
                }
                StackBand(ctx, engine, slotOf(j));
                {
                    std::lock_guard<std::mutex> lock(pipe.mutex);
                    pipe.done[static_cast<std::size_t>(j % slots)] = 1;
                }
                pipe.stacked.notify_all();
            }
        });

    int nextPrepare = 0, nextTake = 0, failure = 0;
    while (nextTake < count) {
        // The bands stacked so far, in order.
        bool taken = false;
        for (;;) {
            if (nextTake >= nextPrepare)
                break;
            {
                std::lock_guard<std::mutex> lock(pipe.mutex);
                if (!pipe.done[static_cast<std::size_t>(nextTake % slots)])
                    break;
                pipe.done[static_cast<std::size_t>(nextTake % slots)] = 0;
            }
            if (!take(slotOf(nextTake)))
                return outcome;
            ++nextTake;
            taken = true;
        }
        if (taken && parts > 0) {
            // The bands taken, for the parts: one thread wakes for them, the others find them
            // when they look for work.
            {
                std::lock_guard<std::mutex> lock(pipe.mutex);
                pipe.published = nextTake;
            }
            pipe.prepared.notify_one();
        }
        bool free = true;
        if (parts > 0 && failure == 0 && nextPrepare < count) {
            std::lock_guard<std::mutex> lock(pipe.mutex);
            free = slotFree(nextPrepare);
        }
        if (failure == 0 && nextPrepare < count && nextPrepare - nextTake < slots && free) {
            if (nextPrepare < slotsUsed) {
                // The slot's first band: its storage given here, or by the thread giving it.
                if (claimStorage(nextPrepare)) {
                    giveStorage(nextPrepare);
                } else {
                    std::unique_lock<std::mutex> lock(pipe.mutex);
                    pipe.stacked.wait(lock, [&] { return pipe.storage[static_cast<std::size_t>(nextPrepare)] == 2; });
                }
            }
            BandWork& work = slotOf(nextPrepare);
            // A failure (or a Cancel) ends the run once the bands before it are taken, as on one
            // thread: the first of them to fail is reported instead.
            failure = prepare(nextPrepare, work);
            if (failure != 0)
                continue;
            {
                std::lock_guard<std::mutex> lock(pipe.mutex);
                const auto s = static_cast<std::size_t>(nextPrepare % slots);
                if (parts > 0) {
                    const int from = work.repeatsPrevious ? pipe.source[static_cast<std::size_t>((nextPrepare - 1) % slots)]
                                                          : static_cast<int>(s);
                    pipe.source[s] = from;
                    pipe.lastUser[s] = nextPrepare;
                    pipe.lastUser[static_cast<std::size_t>(from)] = nextPrepare;
                }
                if (work.repeatsPrevious)
                    pipe.done[s] = 1;
                else
                    pipe.queue.push_back(nextPrepare);
            }
            if (!work.repeatsPrevious)
                pipe.prepared.notify_one();
            ++nextPrepare;
            continue;
        }
        if (nextTake >= nextPrepare && failure != 0) {
            // A failed preparation, and every band before it taken: its messages now.
            PassOn(slotOf(nextPrepare).messages);
            break;
        }
        if (!taken) {
            std::unique_lock<std::mutex> lock(pipe.mutex);
            const auto nextDone = [&] {
                return nextTake < nextPrepare && pipe.done[static_cast<std::size_t>(nextTake % slots)] != 0;
            };
            if (runPart(lock, 0))
                continue;
            if (!nextDone() && !pipe.queue.empty()) {
                const int j = pipe.queue.front();
                pipe.queue.pop_front();
                lock.unlock();
                StackBand(ctx, *engines[0], slotOf(j));
                lock.lock();
                pipe.done[static_cast<std::size_t>(j % slots)] = 1;
                continue;
            }
            // A band stacked, a part's bands to hand over or a slot free again.
            pipe.stacked.wait(lock, [&] {
                return nextDone() || partWaiting() ||
                       (failure == 0 && nextPrepare < count && nextPrepare - nextTake < slots && slotFree(nextPrepare));
            });
        }
    }
    if (parts > 0 && failure == 0) {
        // Every band to every part before the run ends.
        std::unique_lock<std::mutex> lock(pipe.mutex);
        while (handedToAll() < count)
            if (!runPart(lock, 0))
                pipe.stacked.wait(lock, [&] { return handedToAll() >= count || partWaiting(); });
    }
    return failure;
}
