#pragma once
// Klems angle basis: the hemisphere on one side of a layer cut into rings of constant theta,
// each ring into patches of equal azimuth width, with the projected solid angle ("lambda") of
// every patch. Patches are numbered ring by ring from ring 0 (the normal-incidence patch),
// within a ring by increasing azimuth from 0.

#include <cstdio>
#include <string>
#include <vector>

class AngleBasis {
public:
    // Standard basis types; any other value (-1) is a custom basis.
    static constexpr int kFull = 0;
    static constexpr int kHalf = 1;
    static constexpr int kQuarter = 2;
    static constexpr int kCustom = -1;

    int ringCount = 0;
    std::vector<int> patchCounts;   // one per ring
    int patchTotal = 0;             // the matrix dimension
    std::vector<double> thetas;     // ring centres, degrees
    std::vector<double> lambdas;    // one per patch, steradians (projected)
    std::vector<double> upperBounds;// ring upper bounds, degrees
    int type = kCustom;

    // Replaces the content. upperBounds may be null: the bounds are then the midpoints
    // between ring centres. The last ring always ends at 90 degrees.
    void Build(int basisType, int rings, const double* ringThetas, const int* ringPatchCounts,
               const double* ringUpperBounds);
    // Builds the standard basis of the given type from its definition file. Returns false
    // (and leaves the basis unchanged) when no definition could be read.
    bool LoadStandard(int basisType);
    void CopyFrom(const AngleBasis& other) { *this = other; }
    // Ring count, patch total, thetas, patch counts and type equal (exact comparison).
    bool Equals(const AngleBasis& other) const;
    // One azimuth per patch in whole degrees: 360 k / n truncated.
    void GetPatchPhis(double* out) const;
    std::vector<double> GetPatchPhis() const;
    // Theta of the ring that holds the patch; 0 for a patch number outside the basis.
    double GetPatchTheta(int patch) const;
    // Lower theta bound of a ring (0 for ring 0), degrees.
    double GetRingLowerBound(int ring) const;
    // The patch whose bounds hold the direction (theta, phi in degrees): a ring covers
    // [lower, upper) and the last ring includes 90; a patch of n covers the azimuths within
    // half a width (180 / n) of its centre 360 k / n, lower edge included. phi is taken
    // modulo 360. -1 for theta outside [0, 90] or an empty basis.
    int FindPatch(double theta, double phi) const;
    // First patch number of a ring.
    int GetRingFirstPatch(int ring) const;
};

// Texts of the basis types: the name in BSDF XML files, the settings key of the definition
// file's path and the default file name.
std::string GetBasisXmlName(int basisType);
std::string GetBasisSettingKey(int basisType);
std::string GetBasisFileName(int basisType);
// Type of a basis name as read from a file (case-insensitive); -1 for any other name.
int GetBasisTypeFromXmlName(const std::string& name);

// Limits on what a basis file or BSDF XML file may describe: larger inputs are refused.
constexpr int kMaxBasisRings = 25;      // definition files
constexpr int kMaxBsdfXmlBlocks = 100;  // AngleBasis of a BSDF XML file
constexpr int kMaxBasisPatches = 2500;  // matrix dimension (N x N doubles per matrix)

// Whether a ring is the single patch around the normal that every basis starts with: the
// azimuths of the other rings and the patch numbering rest on it.
inline bool IsNormalPatch(double theta, int patchCount) { return theta == 0.0 && patchCount == 1; }

// Reads the definition file of a standard type into the caller's vectors. Returns 1 when at
// least one ring was read, else 0 with the outputs untouched. When the file is missing the
// user is asked for it; cancelling (and command-line mode, where nobody can answer) gives 0.
int LoadBasisDefinitionFile(int basisType, int& ringCount, std::vector<double>& thetas,
                            std::vector<double>& upperBounds, std::vector<int>& patchCounts);

// Parses the rings of a definition file from its text. Returns 1 when at least one ring was
// read and every ring is complete and within range, else 0 (error receives the reason).
int ParseBasisDefinitionText(const std::string& text, int& ringCount, std::vector<double>& thetas,
                             std::vector<double>& upperBounds, std::vector<int>& patchCounts,
                             std::string& error);

// Forgets the standard tables read so far (the next LoadStandard reads its file again).
void ResetStandardBasisTables();
// How many definition files LoadStandard has read since start (or the last reset).
int GetStandardBasisFileReads();

// Reads the AngleBasis of a BSDF XML file into basis. Returns 0 on success, or 1 (file
// missing or not XML), 3 (a ring's upper bound beyond the next ring's theta), 4 (malformed
// basis) or 12 (patches given by azimuth lists). incidentColumns is set to false when the
// file stores its data by rows, else left as the caller set it. The basis is unchanged on
// every error.
int ReadBsdfXmlAngleBasis(const std::string& path, AngleBasis& basis, bool& incidentColumns);

// Writes one AngleBasis element (indentation 4) with its blocks.
void WriteAngleBasisBlock(std::FILE* file, const std::string& basisName, int ringCount,
                          const double* thetas, const double* upperBounds, const int* patchCounts);
void WriteAngleBasisBlock(std::FILE* file, const std::string& basisName, const AngleBasis& basis);
