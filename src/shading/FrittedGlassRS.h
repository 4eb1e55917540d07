#pragma once
// A fritted glass (table FrittedGlass): a substrate glass partly covered by a frit, modelled
// from three glass records (the substrate, a specular and a diffuse frit component) and the
// frit's coverage. Its four matrices on an angle basis blend the frit (specular part on the
// diagonal, diffuse part everywhere else) with the bare substrate by the coverage.
#include <array>
#include <cstdint>
#include <vector>

#include "database/F5DaoRecordset.h"

class AngleBasis;
class DenseMatrix;

class CFrittedGlassRS : public CF5DaoRecordset {
 public:
  explicit CFrittedGlassRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::int32_t m_SubstrateID = 0;
  std::int32_t m_FritDiffuseID = 0;
  std::int32_t m_FritSpecularID = 0;
  float m_FritCoverage = 0;  // fraction of the area covered, 0 to 1

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::string GetDefaultDBName() override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;

  // The four matrices of the layer at wavelength x (micrometres). kind 0 takes the
  // components' solar values, 1 their visible values, 3 zeros, when their spectra are not
  // loaded for the slot; loaded spectra are interpolated at x. 0, or the failing step's result.
  int CalcFritMatrices(int kind, int slot, const AngleBasis& basis, double x, DenseMatrix& Tf, DenseMatrix& Tb,
                       DenseMatrix& Rf, DenseMatrix& Rb);
  // Loads the normal-incidence spectra of the three components of the current row for a slot.
  void LoadComponentData(int slot);
};

// The component spectra of the fritted layers (slots 0 to 9; components 0 substrate, 1
// specular frit, 2 diffuse frit). Loading a component for a slot discards it in every slot.
struct FritComponentSpectrum {
  bool loaded = false;
  std::vector<float> T, Tb, Rf, Rb, wavelength;
};
inline constexpr int kFritSlots = 10;
inline constexpr int kFritComponents = 3;
FritComponentSpectrum& FritComponent(int slot, int component);
void FreeFritComponentData();

// The component's T, Tb, Rf, Rb at x: the stored values within 1e-4 of a stored wavelength,
// the straight line between the enclosing pair, all 0 outside the stored range.
std::array<double, 4> FritComponentValues(const FritComponentSpectrum& spectrum, double x);
