#pragma once
// Multi-layer BSDF optics: for every wavelength of a grid, each layer's four BSDF matrices on
// one angle basis, combined by the matrix form of the adding method (a forward and a backward
// sweep over the stack, every inter-reflection closed by a matrix inverse), and from them the
// system's directional-hemispherical transmittance and reflectances and every layer's
// absorptance for front and back incidence on every patch. Layer 0 is the outdoor layer.
//
// Element [k][c] of every matrix belongs to outgoing patch k and incident patch c and holds a
// BSDF value; Lambda is the diagonal matrix of the patches' projected solid angles.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfLayerFile.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/bsdf/WavelengthMatrixSet.h"

// Layer kinds of the calculation.
inline constexpr int kBsdfLayerSpecular = 0;
inline constexpr int kBsdfLayerDiffusing = 1;
inline constexpr int kBsdfLayerVenetian = 2;
inline constexpr int kBsdfLayerFile = 3;
inline constexpr int kBsdfLayerWoven = 4;
inline constexpr int kBsdfLayerFritted = 5;
inline constexpr int kBsdfLayerVenetianVertical = 7;
inline constexpr int kBsdfLayerPerforated = 8;

inline constexpr int kMaxBsdfLayers = 10;
inline constexpr int kMaxBsdfWavelengths = 2000;

// One layer of the stack: its kind and normal-incidence data (micrometres; T the same from
// both sides).
struct BsdfEngineLayer {
    int kind = kBsdfLayerSpecular;
    std::vector<double> wavelengths;
    std::vector<double> T;
    std::vector<double> Rf;
    std::vector<double> Rb;
    long glassId = 0;           // kinds 0 and 1: the glass record of the angular model
    std::string bsdfPath;       // kind 3: the BSDF XML file of the layer
    long shadingLayerId = 0;    // kind 3: named in messages
    double openness = 0.0;      // kind 3: optical openness of the layer
};

struct BsdfEngineSettings {
    int spectralMethod = 0;  // 0 merged grid, 1 fixed grid, 2 condensed grid
    int nVisibleBands = 4;
    int nIRBands = 3;
    int matrixBasis = 0;     // standard basis used when no layer brings its own
    bool singleBand = false; // no spectral data: two wavelengths, solar then visible
    bool debugMode = false;
    std::string debugFolder; // RawData.csv goes here in debug mode
    long glazingSystemId = 0;
    int threads = 1;           // threads stacking the bands (1: one after the other)
    bool fullProducts = false; // every product and inverse as full matrices (reference runs)

    // The program's settings.
    static BsdfEngineSettings FromPreferences();
};

// Fritted glass layers: the glass library fills these at start-up.
struct FrittedGlassServices {
    std::function<int(int layer)> load;  // before the run; nonzero fails
    std::function<int(int band, int layer, const AngleBasis& basis, double wavelength,
                      BsdfMatrixSet& out)>
        calc;
    std::function<void()> release;       // after the run
};

// The fritted-glass calculation registered at start-up (empty until then).
void SetFrittedGlassServices(FrittedGlassServices services);
const FrittedGlassServices& RegisteredFrittedGlassServices();

struct BsdfEngineServices {
    ShadeDeviceTable* devices = &TheShadeDeviceTable();
    FrittedGlassServices fritted = RegisteredFrittedGlassServices();
    // When set, each counted wavelength's system matrices go here, in wavelength order on the
    // calling thread, instead of into MultiLayerBsdfResult::systems (which stays empty): a run
    // then keeps no N x N matrices per wavelength.
    std::function<void(std::size_t index, double wavelength, const BsdfMatrixSet& matrices)> systemSink;
    // With these as well, a run of several layers on several threads hands its system matrices
    // over in parts on any of its threads instead: systemSinkSize(patches) first, on the calling
    // thread, then systemSinkPart(index, matrices, part, parts) for every wavelength and each
    // part in [0, parts), where a part's calls come one at a time in wavelength order and
    // different parts' at the same time. Every part of every wavelength has been handed over
    // when the run returns 0.
    std::function<void(int patches)> systemSinkSize;
    std::function<void(std::size_t index, const BsdfMatrixSet& matrices, int part, int parts)> systemSinkPart;
};

// The system's matrices at one wavelength.
struct SystemBsdfResult {
    double wavelength = 0.0;
    BsdfMatrixSet matrices;
};

// The infrared values a device gave its layer (valid only for device layers).
struct BsdfLayerInfrared {
    bool fromDevice = false;
    float transmittance = 0.0f;
    float emissivityFront = 0.0f;
    float emissivityBack = 0.0f;
};

struct MultiLayerBsdfResult {
    AngleBasis basis;                             // the basis of the run
    std::vector<double> wavelengths;              // counted grid wavelengths
    std::vector<double> T, Rf, Rb;                // system, normal patch, per wavelength
    std::vector<std::vector<double>> absorptance; // [layer][wavelength], front, normal patch
    std::vector<SystemBsdfResult> systems;        // per wavelength (none with a system sink)
    std::vector<std::unique_ptr<WavelengthMatrixSet>> sets; // per wavelength
    std::vector<BsdfLayerInfrared> infrared;      // per layer
};

// The wavelength grid of a run (before the cut at 2.5 micrometres).
std::vector<double> BuildBsdfWavelengthGrid(const std::vector<BsdfEngineLayer>& layers,
                                            const BsdfEngineSettings& settings);
// The wavelengths a run counts: the grid up to 2.5 micrometres (all of a grid of up to four).
std::vector<double> BsdfRunWavelengths(const std::vector<BsdfEngineLayer>& layers,
                                       const BsdfEngineSettings& settings);
// A non-BSDF layer's value at a grid wavelength: 0 more than 1e-5 below its first wavelength,
// the straight line between the enclosing pair, the last value above its last wavelength.
double InterpolateSpectralValue(const std::vector<double>& wavelengths,
                                const std::vector<double>& values, double g);
// Band of a grid wavelength: 1 visible (0.38 to 0.78), 0 solar above, 3 ultraviolet below.
int BsdfBandOfWavelength(double wavelength);
const char* BsdfBandName(int band);
// The reason appended to a device's error message for a known code ("" for none).
std::string BsdfDeviceErrorReason(int kind, int code);

// The run. Returns 0, the error code of the wavelength that stopped the run (after its
// message), or -1 for a failed preparation or a cancel. The results hold the wavelengths
// calculated before a stop.
int CalcMultiLayerBsdf(const std::vector<BsdfEngineLayer>& layers,
                       const BsdfEngineSettings& settings, const BsdfEngineServices& services,
                       MultiLayerBsdfResult& result);

// One row per layer, lower bound 1 along the points (element 0 is not used), as the spectral
// block of the calculation model holds its arrays.
using BsdfLayerTable = std::vector<std::vector<double>>;

// The run with the array arguments of the optical calculation's component: layerCount layers,
// layer i with pointCounts[i] points of wavelengths, T, Rf and Rb, kinds[i] its kind and
// sources[i] its glass record (kinds 0 and 1) or its shading layer (kind 3, whose BSDF file and
// openness are looked up). Out: count, the grid wavelengths and the system's T, Rf and Rb by
// grid point (lower bound 1; the wavelength array holds kMaxBsdfWavelengths points during the
// run and count after it), each layer's front absorptance by grid point, the results vector
// (one WavelengthMatrixSet per wavelength) and the result array (the system's matrices per
// wavelength). Returns the run's result; any exception of the run is -1.
int CalcMultiLayerBsdfArrays(int layerCount, const std::vector<std::int16_t>& pointCounts,
                             const BsdfLayerTable& wavelengths, const BsdfLayerTable& T, const BsdfLayerTable& Rf,
                             const BsdfLayerTable& Rb, const std::vector<int>& kinds,
                             const std::vector<long>& sources, const BsdfEngineSettings& settings, int& count,
                             std::vector<double>& wavelengthsOut, std::vector<double>& TOut,
                             std::vector<double>& RfOut, std::vector<double>& RbOut, BsdfLayerTable& absorptances,
                             std::vector<std::unique_ptr<WavelengthMatrixSet>>& results,
                             std::vector<SystemBsdfResult>& resultArray);

// Lambda of the engine from a basis (the fritted-glass routine works with it as well), and the
// engine's current Lambda diagonal.
void SetGlobalDiagonalMatrix(const AngleBasis& basis);
const DenseMatrix& GetGlobalDiagonalMatrix();
// Empties the engine's working matrices.
void ReleaseBsdfEngineMatrices();
