// Centre-of-glass heat balance.
//
// Unknowns per layer i: the two surface temperatures Tf, Tb and the two radiosities Jf, Jb.
// Equations per layer: the two radiosity balances (emission, reflection, IR transmission),
// the energy balance of the layer (flux out of its front = flux into its back + absorbed
// solar) and conduction through it with the absorbed solar spread evenly over the thickness.
// Emission is linearised around the last temperatures and each convective flux around its
// last temperature difference, so every iteration is one dense linear solve (a Newton step);
// the iteration stops when no temperature moves by more than kTolerance.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "platform/fumora/GasMixture.h"
#include "platform/kelvor/Kelvor.h"
#include "platform/kelvor/KelvorCorrelations.h"
#include "platform/kelvor/KelvorDeflection.h"
#include "platform/kelvor/KelvorResult.h"
#include "platform/kelvor/ShadeCavity.h"

namespace kelvor {

namespace {

constexpr double kSigma = 5.670374419e-8;  // W/m2-K4
constexpr double kGravity = 9.80665;       // m/s2
constexpr double kTolerance = 1e-8;        // K
constexpr double kLooseTolerance = 1e-4;   // K, after long damping
constexpr int kMaxIterations = 300;
constexpr int kRelaxAfter = 30;  // iterations before the steps are damped
constexpr int kHalveEvery = 15;  // iterations between halvings of the damping factor
constexpr double kSolarThreshold = 1e-4;   // W/m2
constexpr double kEn673Tm = 283.0;         // K, declared values
constexpr double kEn673DeltaT = 15.0;      // K over all gas gaps, declared values
constexpr int kMaxUnknowns = 4 * kMaxLayers;
constexpr double kMinEmissivity = 1e-6;
// Range of the venetian convection model (thermal model 1).
constexpr double kMinSlatWidth = 0.010, kMaxSlatWidth = 0.100;  // m
constexpr double kMaxSlatRise = 0.15;                           // rise over slat width
constexpr double kMaxVenetianGap = 0.100;                       // m, gap next to the blind
constexpr double kMaxIntegralFaceOpen = 0.99;

struct LayerData {
  double d = 0.0, k = 1.0, ef = 0.84, eb = 0.84, tir = 0.0, rf = 0.0, rb = 0.0, absorbed = 0.0;
  std::int32_t type = 0;     // 0 glass, else a shading layer
  double convScale = 1.0;    // factor on the convection between its surfaces and cavity air
};

// How the air of a gap moves.
enum class Air {
  kSealed,    // still gas: the gap correlations
  kStill,     // a cavity without flow (its shade scales the surface convection)
  kForced,    // forced flow at vForced entering at tInlet
  kOutdoors,  // thermal flow through the outdoor shade's openings, exchanging with outdoor air
  kIndoors,   // the same through the indoor shade's openings with room air
  kPaired,    // circulation through an integral shade's openings into the gap on its other side
};

struct GasData {
  int count = 0;
  fumora::GasComponent comp[fumora::kMaxComponents];
  double pressure = 101325.0;
};

struct GapData {
  double width = 0.0;
  GasData gas;
  bool vacuum = false;
  bool pillars = false;
  double pillarConductance = 0.0;  // W/m2-K
  double aveGlassCond = 0.0;
  Air air = Air::kSealed;
  int partner = 0;            // kPaired: the plane of the other gap
  double losses = 0.0;        // inlet plus outlet loss coefficient of the openings
  double faceOpen = 0.0;      // kOutdoors/kIndoors/kPaired: open fraction of the shade's face
  double vForced = 0.0, tInlet = 0.0;
};

struct Model {
  int n = 1;
  std::array<LayerData, kMaxLayers> layer{};
  std::array<GapData, kMaxGaps> gap{};
  int gasGaps = 0;  // gaps that are not vacuum
  std::int32_t standard = 1;
  bool en673 = false;
  bool en673Design = false;
  double tilt = 90.0, igHeight = 1.0, winHeight = 1.0;
  // Outdoor side.
  double tAirOut = 273.15, tRadOut = 273.15, epsEnvOut = 1.0;
  std::int32_t ibcOut = 0;
  double hFixedOut = 0.0, wind = 0.0;
  std::int32_t windDirection = 0;
  // Indoor side.
  double tAirIn = 293.15, tRadIn = 293.15, epsEnvIn = 1.0;
  std::int32_t ibcIn = 0;
  double hFixedIn = 0.0, insideSpeed = 0.0;
  GasData indoorGas;
  bool cavities = false;  // any gap with Air other than kSealed
};

// Dense LU factorisation with partial pivoting.
class DenseLu {
 public:
  bool Factor(int n, std::array<double, kMaxUnknowns * kMaxUnknowns>& a) {
    n_ = n;
    a_ = &a;
    for (int k = 0; k < n; ++k) {
      int p = k;
      double best = std::fabs(At(k, k));
      for (int r = k + 1; r < n; ++r)
        if (std::fabs(At(r, k)) > best) best = std::fabs(At(r, k)), p = r;
      if (!(best > 1e-300)) return false;
      piv_[k] = p;
      if (p != k)
        for (int c = 0; c < n; ++c) std::swap(At(k, c), At(p, c));
      const double inv = 1.0 / At(k, k);
      for (int r = k + 1; r < n; ++r) {
        const double f = At(r, k) * inv;
        At(r, k) = f;
        if (f != 0.0)
          for (int c = k + 1; c < n; ++c) At(r, c) -= f * At(k, c);
      }
    }
    return true;
  }
  void Solve(double* b) const {
    for (int k = 0; k < n_; ++k)
      if (piv_[k] != k) std::swap(b[k], b[piv_[k]]);
    for (int k = 0; k < n_; ++k)
      for (int r = k + 1; r < n_; ++r) b[r] -= At(r, k) * b[k];
    for (int k = n_ - 1; k >= 0; --k) {
      double s = b[k];
      for (int c = k + 1; c < n_; ++c) s -= At(k, c) * b[c];
      b[k] = s / At(k, k);
    }
  }

 private:
  double& At(int r, int c) const { return (*a_)[r * kMaxUnknowns + c]; }
  int n_ = 0;
  std::array<double, kMaxUnknowns * kMaxUnknowns>* a_ = nullptr;
  std::array<int, kMaxUnknowns> piv_{};
};

// A linear expression in the unknowns plus a constant.
struct Lin {
  static constexpr int kTerms = 16;
  int m = 0;
  int idx[kTerms] = {};
  double a[kTerms] = {};
  double c = 0.0;
  void Add(int i, double v) {
    idx[m] = i;
    a[m++] = v;
  }
  void AddScaled(const Lin& o, double s) {
    for (int t = 0; t < o.m; ++t) Add(o.idx[t], o.a[t] * s);
    c += o.c * s;
  }
  // As Add and AddScaled, merging terms of the same unknown (the cavity expressions repeat
  // unknowns and would run out of terms otherwise).
  void Merge(int i, double v) {
    for (int t = 0; t < m; ++t)
      if (idx[t] == i) {
        a[t] += v;
        return;
      }
    Add(i, v);
  }
  void MergeScaled(const Lin& o, double s) {
    for (int t = 0; t < o.m; ++t) Merge(o.idx[t], o.a[t] * s);
    c += o.c * s;
  }
  double Eval(const double* x) const {
    double v = c;
    for (int t = 0; t < m; ++t) v += a[t] * x[idx[t]];
    return v;
  }
};

int Tf(int i) { return 4 * i; }
int Tb(int i) { return 4 * i + 1; }
int Jf(int i) { return 4 * i + 2; }
int Jb(int i) { return 4 * i + 3; }

struct Boundary {
  double tAirOut, tRadOut, tAirIn, tRadIn;
  double absorbedScale;  // the incident solar flux, W/m2
};

// State of a ventilated (or shade-bounded) cavity at the last coefficients: the air speed,
// the coefficients between the air and the outdoor-side surface (a) and the indoor-side
// surface (b), the film coefficients of those surfaces towards the environment air (for the
// open part of an edge shade's face), the profile factors, and the weighted mean surface,
// inlet and mean air temperatures as linear expressions.
struct CavityState {
  double v = 0.0, ha = 0.0, hb = 0.0, hea = 0.0, heb = 0.0, beta = 0.0, e = 0.0;
  double hm = 0.0;  // a circulation: the still-gas coefficient of both gaps as one, pane to pane
  Lin tav, tin, tm;
  bool valid = false;
  // The speed follows the temperatures with a relaxation factor that halves whenever the
  // correction changes sign (the mixing the flow brings lowers the temperature difference
  // that drives it) and grows back while it keeps its sign.
  double relax = 1.0, lastStep = 0.0;
};

struct Solution {
  std::array<double, kMaxUnknowns> x{};
  std::array<CavityState, kMaxGaps + 2> cav{};
  // Per plane: the convective (or conductive) coefficient at the last temperatures, the slope
  // of its flux with the temperature difference and that difference, which linearise the
  // convective flux as hSlope dT + (h - hSlope) dT0.
  std::array<double, kMaxGaps + 2> h{}, hSlope{}, dT0{};
  std::array<double, kMaxGaps + 2> hRadEn{};   // EN 673 linear radiation coefficient per plane
  std::array<double, kMaxGaps + 2> hPillar{};  // pillar part of h per plane
  std::int32_t warning = 0;
  // Left unset: Assemble clears the leading 4n x 4n block it fills, the only part read.
  std::array<double, kMaxUnknowns * kMaxUnknowns> matrix;
  DenseLu lu;
};

struct PlaneCoef {
  double h = 0.0, hRadEn = 0.0, hPillar = 0.0;
  std::int32_t warning = 0;
};

class Solver {
 public:
  Solver(const Model& model) : m_(model) {}

  // Solves the balance for the boundary; returns a result code (0 or an error).
  // Radiation is linearised around the last temperatures and each convective flux around
  // its last temperature difference (Newton steps); long runs are damped.
  std::int32_t Solve(const Boundary& bc, Solution& s, std::string& message, bool warm) {
    const int n = m_.n;
    const int nu = 4 * n;
    if (!warm) InitialGuess(bc, s);
    double omega = 1.0;
    for (int iter = 0; iter < kMaxIterations; ++iter) {
      s.warning = 0;
      for (int j = 0; j <= n; ++j) {
        double tOuter, tInner;
        PlaneTemperatures(j, bc, s, tOuter, tInner);
        PlaneCoef c;
        if (std::int32_t code = Coefficient(j, tOuter, tInner, c, message); code != kOk) return code;
        if (c.warning && !s.warning) s.warning = c.warning;
        const double dT = tInner - tOuter;
        s.h[j] = c.h;
        s.hRadEn[j] = c.hRadEn;
        s.hPillar[j] = c.hPillar;
        s.dT0[j] = dT;
        s.hSlope[j] = c.h;
        if (VariesWithDeltaT(j)) {
          const double tm = 0.5 * (tOuter + tInner);
          const double d = std::max(1e-4, 1e-3 * std::fabs(dT));
          PlaneCoef up, down;
          if (Coefficient(j, tm - 0.5 * (dT + d), tm + 0.5 * (dT + d), up, message) != kOk ||
              Coefficient(j, tm - 0.5 * (dT - d), tm + 0.5 * (dT - d), down, message) != kOk)
            return kInvalidInput;
          const double slope = (up.h * (dT + d) - down.h * (dT - d)) / (2.0 * d);
          s.hSlope[j] = std::clamp(slope, 0.5 * c.h, 20.0 * c.h + 1e-9);
        }
      }

      if (m_.cavities)
        if (std::int32_t code = UpdateCavities(bc, s, message); code != kOk) return code;

      std::array<double, kMaxUnknowns> b{};
      Assemble(bc, s, b.data());
      if (!s.lu.Factor(nu, s.matrix)) return kSingularMatrix;
      s.lu.Solve(b.data());
      double change = 0.0;
      for (int i = 0; i < n; ++i) {
        for (int v : {Tf(i), Tb(i)}) {
          if (!std::isfinite(b[v])) return kNonConvergence;
          if (b[v] <= 0.0) return kEmissivePowerNegative;
          change = std::max(change, std::fabs(b[v] - s.x[v]));
        }
      }
      // Where a step of a correlation (the piecewise Nusselt fits) leaves no exact root, the
      // damped iteration comes to rest on the step and is accepted at a looser tolerance.
      const double tolerance = omega > 0.2 ? kTolerance : kLooseTolerance;
      if (omega * change < tolerance && iter > 0) {
        // The linear solution satisfies the balance exactly for the coefficients used.
        for (int v = 0; v < nu; ++v) s.x[v] = b[v];
        for (int i = 0; i < n; ++i)
          if (s.x[Jf(i)] < 0.0 || s.x[Jb(i)] < 0.0) return kRadiosityNegative;
        return kOk;
      }
      if (iter >= kRelaxAfter && (iter - kRelaxAfter) % kHalveEvery == 0)
        omega = std::max(1e-3, omega * 0.5);
      for (int v = 0; v < nu; ++v) s.x[v] += omega * (b[v] - s.x[v]);
    }
    return kNonConvergence;
  }

  // Outward flux across plane j as a linear expression.
  Lin PlaneFlux(int j, const Boundary& bc, const Solution& s) const {
    const int n = m_.n;
    Lin q;
    const double h = s.hSlope[j];
    q.c = (s.h[j] - s.hSlope[j]) * s.dT0[j];
    if (j == n) q.c += h * bc.tAirIn; else q.Add(Tf(j), h);
    if (j == 0) q.c -= h * bc.tAirOut; else q.Add(Tb(j - 1), -h);
    if (!m_.en673) {
      Lin inner = InnerRadiosity(j, bc), outer = OuterRadiosity(j, bc);
      q.AddScaled(inner, 1.0);
      q.AddScaled(outer, -1.0);
    }
    return q;
  }

  // Whether plane j is a gap whose air is modelled as cavity air.
  bool IsCavity(int j) const { return j > 0 && j < m_.n && m_.gap[j - 1].air != Air::kSealed; }

  // Outward convective flux at one side of cavity plane j: arriving at the indoor-facing
  // surface of layer j - 1 (outerSide) or leaving the outdoor-facing surface of layer j.
  // The open part f of an edge shade's face lets those surfaces meet the environment air
  // directly: (1 - f) h (cavity air) + f he (environment air).
  Lin CavityConvection(int j, bool outerSide, const Boundary& bc, const Solution& s) const {
    const CavityState& cs = s.cav[j];
    const GapData& g = m_.gap[j - 1];
    const double f = g.faceOpen;
    const double tEnv = g.air == Air::kOutdoors ? bc.tAirOut : bc.tAirIn;
    Lin q;
    if (outerSide) {
      q.MergeScaled(cs.tm, (1.0 - f) * cs.ha);
      q.Merge(Tb(j - 1), -(1.0 - f) * cs.ha - f * cs.hea);
      q.c += f * cs.hea * tEnv;
    } else {
      q.Merge(Tf(j), (1.0 - f) * cs.hb + f * cs.heb);
      q.MergeScaled(cs.tm, -(1.0 - f) * cs.hb);
      q.c -= f * cs.heb * tEnv;
    }
    // Through the open face of an integral shade the two panes meet as across one gap: that
    // flux reaches the outdoor pane (first cavity, outdoor side) from the indoor pane (second
    // cavity, indoor side) past the shade.
    if (g.air == Air::kPaired && f > 0.0) {
      const bool first = j < g.partner;
      if (outerSide == first) {
        const int paneOut = first ? j - 1 : j - 2, paneIn = first ? j + 1 : j;
        q.Merge(Tf(paneIn), f * cs.hm);
        q.Merge(Tb(paneOut), -f * cs.hm);
      }
    }
    return q;
  }

  // Outward flux at the outdoor side (outerSide) or the indoor side of plane j; the two
  // differ by the heat the cavity air takes up.
  Lin SideFlux(int j, bool outerSide, const Boundary& bc, const Solution& s) const {
    if (!IsCavity(j)) return PlaneFlux(j, bc, s);
    Lin q = CavityConvection(j, outerSide, bc, s);
    q.Merge(Jf(j), 1.0);
    q.Merge(Jb(j - 1), -1.0);
    return q;
  }

  // Heat taken up by the air of cavity plane j per unit area (W/m2).
  Lin CavityHeat(int j, const Boundary& bc, const Solution& s) const {
    Lin q = CavityConvection(j, false, bc, s);
    q.MergeScaled(CavityConvection(j, true, bc, s), -1.0);
    return q;
  }

  // Heat leaving the room: the indoor film flux less the heat that air returning to the room
  // from the cavities behind an indoor shade brings back.
  Lin RoomLoss(const Boundary& bc, const Solution& s) const {
    Lin q = PlaneFlux(m_.n, bc, s);
    for (int j = 1; j < m_.n; ++j)
      if (m_.gap[j - 1].air == Air::kIndoors) q.MergeScaled(CavityHeat(j, bc, s), -1.0);
    return q;
  }

  // Convective film coefficient of a surface at ts facing the outdoor or the room air.
  std::int32_t EnvironmentFilm(bool outdoors, double ts, const Boundary& bc, double& h,
                               std::string& message) const {
    PlaneCoef c;
    std::int32_t code = outdoors ? Coefficient(0, bc.tAirOut, ts, c, message)
                                 : Coefficient(m_.n, ts, bc.tAirIn, c, message);
    h = c.h;
    return code;
  }

  // Radiosity arriving at plane j from the outdoor side (towards indoors).
  Lin OuterRadiosity(int j, const Boundary& bc) const {
    Lin l;
    if (j == 0) {
      l.c = m_.epsEnvOut * kSigma * std::pow(bc.tRadOut, 4);
      l.Add(Jf(0), 1.0 - m_.epsEnvOut);
    } else {
      l.Add(Jb(j - 1), 1.0);
    }
    return l;
  }

  // Radiosity arriving at plane j from the indoor side (towards outdoors).
  Lin InnerRadiosity(int j, const Boundary& bc) const {
    Lin l;
    if (j == m_.n) {
      l.c = m_.epsEnvIn * kSigma * std::pow(bc.tRadIn, 4);
      l.Add(Jb(m_.n - 1), 1.0 - m_.epsEnvIn);
    } else {
      l.Add(Jf(j), 1.0);
    }
    return l;
  }

  // Temperatures on both sides of plane j (outer, inner).
  void PlaneTemperatures(int j, const Boundary& bc, const Solution& s, double& outer,
                         double& inner) const {
    outer = j == 0 ? bc.tAirOut : s.x[Tb(j - 1)];
    inner = j == m_.n ? bc.tAirIn : s.x[Tf(j)];
  }

  const Model& model() const { return m_; }

 private:
  void InitialGuess(const Boundary& bc, Solution& s) const {
    const int n = m_.n;
    for (int i = 0; i < n; ++i) {
      const double f1 = (2.0 * i + 1.0) / (2.0 * n + 1.0);
      const double f2 = (2.0 * i + 2.0) / (2.0 * n + 1.0);
      s.x[Tf(i)] = bc.tAirOut + (bc.tAirIn - bc.tAirOut) * f1;
      s.x[Tb(i)] = bc.tAirOut + (bc.tAirIn - bc.tAirOut) * f2;
      s.x[Jf(i)] = kSigma * std::pow(s.x[Tf(i)], 4);
      s.x[Jb(i)] = kSigma * std::pow(s.x[Tb(i)], 4);
    }
  }

  std::int32_t Properties(const GasData& gas, double t, fumora::GasProperties& p,
                          std::string& message) const {
    std::string text;
    if (fumora::MixtureProperties(t, gas.pressure, gas.comp, gas.count, m_.standard, p, &text) != 0) {
      message = text;
      return kInvalidInput;
    }
    return kOk;
  }

  // Whether the coefficient of plane j depends on the temperature difference across it.
  bool VariesWithDeltaT(int j) const {
    if (j == 0) return !m_.en673 && m_.ibcOut == -2;
    if (j == m_.n)
      return !m_.en673 && (m_.ibcIn == -2 || (m_.ibcIn == 0 && m_.insideSpeed <= 0.0));
    return m_.gap[j - 1].air == Air::kSealed && !m_.gap[j - 1].vacuum &&
           (!m_.en673 || m_.en673Design);
  }

  // Convective (or conductive) coefficient of plane j for the temperatures on its outdoor
  // and indoor sides; for a gap, of the gap given in place of plane j's own when there is one.
  std::int32_t Coefficient(int j, double tOuter, double tInner, PlaneCoef& out,
                           std::string& message, const GapData* other = nullptr) const {
    const int n = m_.n;
    out = PlaneCoef{};
    double& h = out.h;
    if (j == 0) {
      if (m_.ibcOut == 1 || m_.ibcOut == 2 || m_.en673)
        h = m_.hFixedOut;
      else
        h = detail::WindFilm(m_.wind, m_.windDirection, m_.ibcOut, tInner - tOuter);
      return kOk;
    }
    if (j == n) {
      const double ts = tOuter;
      if (m_.en673) {
        h = m_.hFixedIn;
        if (m_.ibcIn == 2) {
          out.hRadEn = 4.4 * m_.layer[n - 1].eb / 0.837;
          h += out.hRadEn;
        }
      } else if (m_.ibcIn == 1 || m_.ibcIn == 2) {
        h = m_.hFixedIn;
      } else if (m_.ibcIn == -2 || m_.ibcIn == -3) {
        h = detail::WindFilm(m_.insideSpeed, 0, m_.ibcIn, ts - tInner);
      } else if (m_.insideSpeed > 0.0) {
        h = 4.0 + 4.0 * m_.insideSpeed;
      } else {
        const double tm = tInner + 0.25 * (ts - tInner);
        fumora::GasProperties p;
        if (std::int32_t code = Properties(m_.indoorGas, tm, p, message); code != kOk) return code;
        const double hgt = m_.winHeight;
        const double ra = p.density * p.density * hgt * hgt * hgt * kGravity * p.specificHeat *
                          std::fabs(ts - tInner) / (tm * p.viscosity * p.conductivity);
        const double tiltEff = ts < tInner ? m_.tilt : 180.0 - m_.tilt;
        h = detail::IndoorNusselt(ra, tiltEff) * p.conductivity / hgt;
      }
      return kOk;
    }
    const GapData& g = other ? *other : m_.gap[j - 1];
    const double tm = 0.5 * (tOuter + tInner);
    const double dT = std::fabs(tInner - tOuter);
    if (g.vacuum) {
      for (int c = 0; c < g.gas.count; ++c) {
        const fumora::GasComponent& comp = g.gas.comp[c];
        double hc = 0.0;
        std::string text;
        if (fumora::FreeMoleculeConductance(tm, comp.molWeight, g.gas.pressure * comp.fraction,
                                            comp.gamma, hc, &text) != 0) {
          message = text;
          return kInvalidInput;
        }
        h += hc;
      }
    } else if (m_.en673) {
      const double tmGas = m_.en673Design ? tm : kEn673Tm;
      const double dtGas = m_.en673Design ? dT : kEn673DeltaT / std::max(1, m_.gasGaps);
      fumora::GasProperties p;
      if (std::int32_t code = Properties(g.gas, tmGas, p, message); code != kOk) return code;
      const double d = g.width;
      const double gr = kGravity * d * d * d * dtGas * p.density * p.density / (tmGas * p.viscosity * p.viscosity);
      const double tiltEff = tInner >= tOuter ? m_.tilt : 180.0 - m_.tilt;
      h = detail::GapNusseltEn673(gr * p.prandtl, tiltEff) * p.conductivity / d;
    } else {
      fumora::GasProperties p;
      if (std::int32_t code = Properties(g.gas, tm, p, message); code != kOk) return code;
      const double d = g.width;
      const double ra = p.density * p.density * d * d * d * kGravity * p.specificHeat * dT /
                        (tm * p.viscosity * p.conductivity);
      const double tiltEff = tInner >= tOuter ? m_.tilt : 180.0 - m_.tilt;
      const detail::GapNusselt nu = detail::GapNusseltIso(ra, m_.igHeight / d, tiltEff);
      out.warning = nu.warning;
      h = nu.nu * p.conductivity / d;
    }
    if (m_.en673) {
      const double e1 = m_.layer[j - 1].eb, e2 = m_.layer[j].ef;
      const double tmRad = m_.en673Design ? tm : kEn673Tm;
      if (e1 > 0.0 && e2 > 0.0)
        out.hRadEn = 4.0 * kSigma * std::pow(tmRad, 3) / (1.0 / e1 + 1.0 / e2 - 1.0);
      h += out.hRadEn;
    }
    if (g.pillars) {
      out.hPillar = g.pillarConductance;
      h += g.pillarConductance;
    }
    return kOk;
  }

  // Speeds, coefficients and air temperatures of the cavities at the current temperatures.
  std::int32_t UpdateCavities(const Boundary& bc, Solution& s, std::string& message) const {
    const int n = m_.n;
    const double height = m_.igHeight;
    const double rise = height * std::sin(m_.tilt * std::numbers::pi / 180.0);
    std::array<fumora::GasProperties, kMaxGaps + 2> props{};
    std::array<double, kMaxGaps + 2> tMean{};
    for (int j = 1; j < n; ++j) {
      if (!IsCavity(j)) continue;
      const CavityState& cs = s.cav[j];
      tMean[j] = cs.valid ? cs.tm.Eval(s.x.data()) : 0.5 * (s.x[Tb(j - 1)] + s.x[Tf(j)]);
      if (!(tMean[j] > 0.0) || !std::isfinite(tMean[j])) return kNonConvergence;
      if (std::int32_t code = Properties(m_.gap[j - 1].gas, tMean[j], props[j], message); code != kOk)
        return code;
    }
    // Stack pressure of air columns at t1 and t2 over the vertical rise of the cavity.
    auto stack = [&](const fumora::GasProperties& p, double tm, double t1, double t2) {
      return p.density * tm * kGravity * rise * std::fabs(t1 - t2) / (t1 * t2);
    };
    auto channel = [&](int j) {
      return detail::CavityChannel{m_.gap[j - 1].width, props[j].density, props[j].viscosity,
                                   m_.gap[j - 1].losses};
    };
    auto follow = [](CavityState& cs, double v) {
      if (!cs.valid) {
        cs.v = v;
        return;
      }
      const double step = v - cs.v;
      if (step * cs.lastStep < 0.0) cs.relax = std::max(0.02, 0.5 * cs.relax);
      else cs.relax = std::min(1.0, 1.25 * cs.relax);
      cs.lastStep = step;
      cs.v += cs.relax * step;
    };
    for (int j = 1; j < n; ++j) {
      if (!IsCavity(j)) continue;
      const GapData& g = m_.gap[j - 1];
      CavityState& cs = s.cav[j];
      switch (g.air) {
        case Air::kForced: cs.v = g.vForced; break;
        case Air::kOutdoors:
        case Air::kIndoors: {
          const double tEnv = g.air == Air::kOutdoors ? bc.tAirOut : bc.tAirIn;
          const detail::CavityChannel ch = channel(j);
          follow(cs, detail::StackSpeed(&ch, 1, height, stack(props[j], tMean[j], tMean[j], tEnv)));
          break;
        }
        case Air::kPaired:
          if (j < g.partner) {
            const int k = g.partner;
            const detail::CavityChannel ch[2] = {channel(j), channel(k)};
            follow(cs, detail::StackSpeed(ch, 2, height, stack(props[j], tMean[j], tMean[j], tMean[k])));
            s.cav[k].v = cs.v * props[j].density * g.width / (props[k].density * m_.gap[k - 1].width);
            // One specific heat for the circulating air, so the heat one cavity gives up is
            // the heat the other takes.
            props[j].specificHeat = props[k].specificHeat =
                0.5 * (props[j].specificHeat + props[k].specificHeat);
          }
          break;
        default: cs.v = 0.0; break;
      }
    }
    for (int j = 1; j < n; ++j) {
      if (!IsCavity(j)) continue;
      const GapData& g = m_.gap[j - 1];
      CavityState& cs = s.cav[j];
      // Each surface meets the air with twice the still-gap coefficient plus 4 v.
      const double h = 2.0 * (s.h[j] - s.hPillar[j]) + 4.0 * cs.v;
      cs.ha = h * m_.layer[j - 1].convScale;
      cs.hb = h * m_.layer[j].convScale;
      detail::CavityProfile(props[j].density * props[j].specificHeat, g.width, cs.v,
                            cs.ha + cs.hb, height, cs.beta, cs.e);
      cs.hea = cs.heb = 0.0;
      if (g.faceOpen > 0.0 && g.air == Air::kPaired) {
        if (j < g.partner) {
          GapData both = g;
          both.width = g.width + m_.layer[j].d + m_.gap[g.partner - 1].width;
          both.pillars = false;
          PlaneCoef merged;
          if (std::int32_t code = Coefficient(j, s.x[Tb(j - 1)], s.x[Tf(j + 1)], merged, message, &both);
              code != kOk)
            return code;
          cs.hm = s.cav[g.partner].hm = merged.h;
        }
      } else if (g.faceOpen > 0.0) {
        const bool outdoors = g.air == Air::kOutdoors;
        if (std::int32_t code = EnvironmentFilm(outdoors, s.x[Tb(j - 1)], bc, cs.hea, message); code != kOk)
          return code;
        if (std::int32_t code = EnvironmentFilm(outdoors, s.x[Tf(j)], bc, cs.heb, message); code != kOk)
          return code;
      }
      const double wa = cs.ha + cs.hb > 0.0 ? cs.ha / (cs.ha + cs.hb) : 0.5;
      cs.tav = Lin{};
      cs.tav.Merge(Tb(j - 1), wa);
      cs.tav.Merge(Tf(j), 1.0 - wa);
    }
    for (int j = 1; j < n; ++j) {
      if (!IsCavity(j)) continue;
      const GapData& g = m_.gap[j - 1];
      CavityState& cs = s.cav[j];
      cs.tin = Lin{};
      switch (g.air) {
        case Air::kForced: cs.tin.c = g.tInlet; break;
        case Air::kOutdoors: cs.tin.c = bc.tAirOut; break;
        case Air::kIndoors: cs.tin.c = bc.tAirIn; break;
        case Air::kPaired: {
          // The air leaving one cavity enters the other: Tin,j = Tout,k and Tin,k = Tout,j
          // with Tout = Tav - (Tav - Tin) e.
          const CavityState& other = s.cav[g.partner];
          const double den = 1.0 - cs.e * other.e;
          if (den > 1e-12) {
            cs.tin.MergeScaled(other.tav, (1.0 - other.e) / den);
            cs.tin.MergeScaled(cs.tav, other.e * (1.0 - cs.e) / den);
          } else {
            cs.tin.MergeScaled(cs.tav, 0.5);
            cs.tin.MergeScaled(other.tav, 0.5);
          }
          break;
        }
        default: cs.tin = cs.tav; break;
      }
      cs.tm = Lin{};
      cs.tm.MergeScaled(cs.tav, 1.0 - cs.beta);
      cs.tm.MergeScaled(cs.tin, cs.beta);
      cs.valid = true;
    }
    return kOk;
  }

  void Assemble(const Boundary& bc, Solution& s, double* b) const {
    const int n = m_.n;
    auto& a = s.matrix;
    // The equations fill and the factorisation reads the leading 4n x 4n block only.
    const int nu = 4 * n;
    for (int row = 0; row < nu; ++row) std::fill_n(a.begin() + row * kMaxUnknowns, nu, 0.0);
    auto addRow = [&](int row, const Lin& l, double mult) {
      for (int t = 0; t < l.m; ++t) a[row * kMaxUnknowns + l.idx[t]] += mult * l.a[t];
      b[row] -= mult * l.c;
    };
    // q: the flux at the outdoor side of each plane; qIn: at its indoor side where that
    // differs (cavities).
    std::array<Lin, kMaxGaps + 2> q, qIn;
    for (int j = 0; j <= n; ++j) {
      if (IsCavity(j)) {
        q[j] = SideFlux(j, true, bc, s);
        qIn[j] = SideFlux(j, false, bc, s);
      } else {
        q[j] = PlaneFlux(j, bc, s);
      }
    }
    for (int i = 0; i < n; ++i) {
      const LayerData& L = m_.layer[i];
      const double tf0 = s.x[Tf(i)], tb0 = s.x[Tb(i)];
      const Lin gFront = OuterRadiosity(i, bc);     // arriving at the outdoor-facing surface
      const Lin gBack = InnerRadiosity(i + 1, bc);  // arriving at the indoor-facing surface
      const double solar = L.absorbed * bc.absorbedScale;
      // Jf = ef sigma Tf^4 + rf Gf + tir Gb, emission linearised around tf0.
      int row = 4 * i;
      a[row * kMaxUnknowns + Jf(i)] += 1.0;
      a[row * kMaxUnknowns + Tf(i)] -= L.ef * 4.0 * kSigma * tf0 * tf0 * tf0;
      b[row] += -3.0 * L.ef * kSigma * tf0 * tf0 * tf0 * tf0;
      addRow(row, gFront, -L.rf);
      addRow(row, gBack, -L.tir);
      row = 4 * i + 1;
      a[row * kMaxUnknowns + Jb(i)] += 1.0;
      a[row * kMaxUnknowns + Tb(i)] -= L.eb * 4.0 * kSigma * tb0 * tb0 * tb0;
      b[row] += -3.0 * L.eb * kSigma * tb0 * tb0 * tb0 * tb0;
      addRow(row, gBack, -L.rb);
      addRow(row, gFront, -L.tir);
      // Energy balance: q_i - q_{i+1} = S_i.
      row = 4 * i + 2;
      addRow(row, IsCavity(i) ? qIn[i] : q[i], 1.0);
      addRow(row, q[i + 1], -1.0);
      b[row] += solar;
      // Conduction: Tb - Tf - (d/k) q_{i+1} = (d/k) S/2.
      row = 4 * i + 3;
      const double r = L.d / L.k;
      a[row * kMaxUnknowns + Tb(i)] += 1.0;
      a[row * kMaxUnknowns + Tf(i)] -= 1.0;
      addRow(row, q[i + 1], -r);
      b[row] += r * 0.5 * solar;
    }
  }

  const Model& m_;
};

std::string Format(const char* format, double a = 0.0, double b = 0.0) {
  char text[512];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

bool InUnit(double v) { return v >= 0.0 && v <= 1.0; }

bool IsVenetian(std::int32_t type) { return type == 1 || type == 6; }

// Checks the shading layers and forced ventilation and sets up the cavities next to them.
std::int32_t SetUpCavities(const KelvorCall& c, Model& m, std::string& message,
                           std::int32_t& warning) {
  const int n = m.n;
  auto warn = [&](std::int32_t code) {
    if (warning == kOk) warning = code;
  };
  auto integral = [&](int i) { return i > 0 && i < n - 1 && m.layer[i].type != 0; };
  // Air flows through a shade's cavity only between its top and bottom openings: without them
  // the cavity is closed (no stack flow), whatever the sides and the face let through.
  auto open = [&](int i) { return c.atop[i] + c.abot[i] > 0.0; };
  bool shades = false;
  for (int i = 0; i < n; ++i) {
    if (m.layer[i].type == 0) continue;
    shades = true;
    if (IsVenetian(m.layer[i].type)) {
      if (!(c.slatThick[i] > 0.0)) return kInvalidSlatThickness;
      if (!(c.slatWidth[i] > 0.0)) return kInvalidSlatWidth;
      if (!(std::fabs(c.slatAngle[i]) <= 90.0)) return kInvalidSlatAngle;
      if (!(c.slatCond[i] > 0.0)) return kInvalidSlatConductivity;
      if (!(c.slatSpacing[i] > 0.0)) return kInvalidSlatSpacing;
      if (!(c.slatCurve[i] == 0.0 || c.slatCurve[i] > 0.5 * c.slatWidth[i])) return kInvalidSlatCurvature;
      if (i > 0 && IsVenetian(m.layer[i - 1].type)) return kConsecutiveVenetians;
    }
    if (c.atop[i] < 0.0 || c.abot[i] < 0.0) return kShadeEndsClosed;
    for (double a : {c.atop[i], c.abot[i], c.al[i], c.ar[i], c.ah[i]}) {
      if (!(a >= 0.0) || !std::isfinite(a)) {
        message = Format("Opening areas of shading layer %g must not be negative.", i + 1);
        return kInvalidInput;
      }
    }
  }
  bool forced = false;
  for (int j = 1; j < n; ++j) {
    if (!(c.vvent[j] >= 0.0) || !std::isfinite(c.vvent[j]) ||
        (c.vvent[j] > 0.0 && !(c.tvent[j] > 0.0))) {
      message = Format("Forced ventilation of gap %g: the speed must not be negative and the "
                       "air temperature must be above 0 K.", j);
      return kInvalidInput;
    }
    forced = forced || c.vvent[j] > 0.0;
  }
  if (!shades && !forced) return kOk;
  bool flows = forced;
  for (int i = 0; i < n; ++i) flows = flows || (m.layer[i].type != 0 && open(i) && n > 1);
  if (flows && !(c.width > 0.0)) {
    message = Format("The glazing width (%g m) must be above zero for ventilated gaps.", c.width);
    return kInvalidInput;
  }

  // The thermal model: 1 scales the convection at venetian and woven layers, 2 at every
  // shading layer; 3 gives the scalar's share of the shade's thickness to the layer and the
  // rest, half each side, to the gaps next to it.
  for (int i = 0; i < n; ++i) {
    LayerData& L = m.layer[i];
    if (L.type == 0) continue;
    if ((c.thermalModel == 1 && (IsVenetian(L.type) || L.type == 2)) || c.thermalModel == 2)
      L.convScale = c.thermalScalar;
  }
  if (m.en673) {
    // EN 673 knows no ventilated cavity: shading layers are solid layers in sealed gaps.
    bool changed = flows;
    for (int i = 0; i < n; ++i) {
      changed = changed || m.layer[i].convScale != 1.0 || (m.layer[i].type != 0 && c.thermalModel == 3);
      m.layer[i].convScale = 1.0;
    }
    if (changed) {
      warn(kWarnSolverMessage);
      message = "EN 673 has no model of ventilated gaps: the openings, forced ventilation and "
                "convection scalars of shading layers are not used and their gaps are taken as "
                "sealed.";
    }
    return kOk;
  }
  for (int i = 0; i < n; ++i) {
    if (m.layer[i].type == 0) continue;
    if (c.thermalModel == 1 && IsVenetian(m.layer[i].type)) {
      const double w = c.slatWidth[i], r = c.slatCurve[i];
      if (w < kMinSlatWidth || w > kMaxSlatWidth) warn(kWarnSlatWidth);
      const double rise = r > 0.0 ? r - std::sqrt(r * r - 0.25 * w * w) : 0.0;
      if (rise / w > kMaxSlatRise) warn(kWarnSlatRise);
      for (int j : {i, i + 1})
        if (j > 0 && j < n && m.gap[j - 1].width > kMaxVenetianGap) warn(kWarnShadeGapWidth);
    }
    if (c.thermalModel == 3) {
      LayerData& L = m.layer[i];
      const double spare = (1.0 - c.thermalScalar) * L.d;
      L.d -= spare;
      if (i > 0) m.gap[i - 1].width += 0.5 * spare;
      if (i < n - 1) m.gap[i].width += 0.5 * spare;
    }
  }

  // Openings: an outdoor or indoor shade opens the gap behind or before it to the outdoor or
  // room air, an integral shade joins its two gaps into one circulation.
  auto faceOpen = [&](int i) { return std::min(1.0, c.ah[i] / (c.igheight * c.width)); };
  auto losses = [&](int i, int j) {
    double in = 0.0, out = 0.0;
    detail::EquivalentOpenings({c.atop[i], c.abot[i], c.al[i], c.ar[i], c.ah[i]}, in, out);
    const double channel = m.gap[j - 1].width * c.width;
    return detail::OpeningLoss(channel, in) + detail::OpeningLoss(channel, out);
  };
  for (int i = 0; i < n && n > 1; ++i) {
    if (m.layer[i].type == 0 || !open(i)) continue;
    if (i == 0 || i == n - 1) {
      const int j = i == 0 ? 1 : n - 1;
      GapData& g = m.gap[j - 1];
      if (g.air != Air::kSealed) continue;  // already joined to the shade on its other side
      g.air = i == 0 ? Air::kOutdoors : Air::kIndoors;
      g.losses = losses(i, j);
      g.faceOpen = faceOpen(i);
    } else {
      GapData& a = m.gap[i - 1];
      GapData& b = m.gap[i];
      if (a.air != Air::kSealed || b.air != Air::kSealed) continue;
      a.air = b.air = Air::kPaired;
      a.partner = i + 1;
      b.partner = i;
      a.losses = losses(i, i);
      b.losses = losses(i, i + 1);
      // A share of the cavities stays, so the shade keeps a tie to the panes.
      a.faceOpen = b.faceOpen = std::min(kMaxIntegralFaceOpen, faceOpen(i));
    }
  }
  for (int j = 1; j < n; ++j) {
    if (!(c.vvent[j] > 0.0)) continue;
    if (integral(j - 1) || integral(j)) {
      warn(kWarnForcedVentilationIgnored);
      continue;
    }
    GapData& g = m.gap[j - 1];
    g.air = Air::kForced;
    g.vForced = c.vvent[j];
    g.tInlet = c.tvent[j];
    g.faceOpen = 0.0;
  }
  for (int j = 1; j < n; ++j) {
    GapData& g = m.gap[j - 1];
    if (g.air == Air::kSealed && (m.layer[j - 1].convScale != 1.0 || m.layer[j].convScale != 1.0))
      g.air = Air::kStill;
    m.cavities = m.cavities || g.air != Air::kSealed;
  }
  return kOk;
}

// Checks the input and builds the model; returns a result code and fills message.
std::int32_t BuildModel(const KelvorCall& c, Model& m, std::string& message,
                        std::int32_t& warning) {
  if (c.numlay < 1 || c.numlay > kMaxLayers) {
    if (c.numlay > kMaxLayers) message = "At most 10 layers can be calculated.";
    return kNoLayers;
  }
  const int n = c.numlay;
  m.n = n;
  if (c.thermalModel < 0 || c.thermalModel > 3) return kUnknownThermalModel;
  if (!InUnit(c.thermalScalar)) return kConvectionScalarOutOfRange;
  if (c.wdir != 0 && c.wdir != 1) return kInvalidWindDirection;
  if (c.skyFlag != 0) return kUnknownSkyModel;
  if (!InUnit(c.clearSkyFraction)) return kClearSkyFractionOutOfRange;
  if (!(c.tilt >= 0.0 && c.tilt <= 180.0)) return kTiltOutOfRange;
  if (!(c.igheight > 0.0)) return kCavityHeightNotPositive;
  if (!(c.winheight > 0.0)) return kWindowHeightNotPositive;
  for (double t : {c.ot, c.it, c.trmin, c.tsky}) {
    if (!(t > 0.0) || !std::isfinite(t)) {
      message = Format("Environment temperatures must be above 0 K (%g K given).", t);
      return kInvalidInput;
    }
  }
  if (!InUnit(c.eroom) || !InUnit(c.esky)) {
    message = Format("Room and sky emissivities must be within 0 and 1 (%g and %g given).", c.eroom, c.esky);
    return kInvalidInput;
  }
  if (!(c.wspeed >= 0.0) || !(c.insidespeed >= 0.0)) {
    message = Format("Air speeds must not be negative (%g and %g m/s given).", c.wspeed, c.insidespeed);
    return kInvalidInput;
  }
  if (!(c.solar >= 0.0) || !std::isfinite(c.solar) || !InUnit(c.totsol)) {
    message = Format("Solar flux (%g W/m2) must not be negative and solar transmittance (%g) must "
                     "be within 0 and 1.", c.solar, c.totsol);
    return kInvalidInput;
  }

  if (c.calcDeflection != 0)
    for (int i = 0; i < n; ++i)
      if (c.layerType[i] != 0) return kDeflectionWithShading;
  for (int i = 0; i < n; ++i) {
    if (c.layerType[i] < 0 || c.layerType[i] > 6) return kUnknownShadingLayerType;
    LayerData& L = m.layer[i];
    L.type = c.layerType[i];
    L.d = c.glassThickness[i];
    L.k = c.scon[i];
    L.ef = c.emis[2 * i];
    L.eb = c.emis[2 * i + 1];
    L.tir = c.tir[2 * i];
    L.absorbed = c.asol[i];
    if (!(L.d > 0.0)) return kLayerThicknessNotPositive;
    if (!(L.k > 0.0)) return kConductivityNotPositive;
    if (!InUnit(L.ef) || !InUnit(L.eb)) return kEmissivityOutOfRange;
    if (!InUnit(L.tir)) return kIrTransmissivityOutOfRange;
    // Single-precision inputs may add up to a hair above 1.
    if (L.ef + L.tir > 1.0 + 1e-6 || L.eb + L.tir > 1.0 + 1e-6) return kIrReflectivityOutOfRange;
    // Perfect mirrors on every side would leave the radiosities undetermined.
    L.ef = std::max(L.ef, std::min(kMinEmissivity, 1.0 - L.tir));
    L.eb = std::max(L.eb, std::min(kMinEmissivity, 1.0 - L.tir));
    L.rf = std::max(0.0, 1.0 - L.ef - L.tir);
    L.rb = std::max(0.0, 1.0 - L.eb - L.tir);
    if (!std::isfinite(L.absorbed)) {
      message = Format("Absorbed solar fraction of layer %g is not a number.", i + 1);
      return kInvalidInput;
    }
  }
  for (int j = 1; j < n; ++j) {
    if (!(c.gap[j - 1] > 0.0)) return kGapWidthNotPositive;
  }
  for (int e = 0; e <= n; ++e)
    if (!(c.pressure[e] > 0.0)) return kPressureNotPositive;

  auto gatherGas = [&](int e, GasData& gas, const char* what) -> std::int32_t {
    gas.pressure = c.pressure[e];
    gas.count = c.nMix[e];
    if (gas.count < 1 || gas.count > fumora::kMaxComponents) {
      message = std::string("The gas of ") + what + " " + std::to_string(e) + " has " +
                std::to_string(gas.count) + " components (1 to 10 expected).";
      return kInvalidInput;
    }
    double total = 0.0;
    for (int k = 0; k < gas.count; ++k) {
      const std::int32_t id = c.iprop[k][e] - 1;
      if (id < 0 || id >= fumora::kMaxComponents) {
        message = std::string("The gas of ") + what + " " + std::to_string(e) +
                  " refers to gas component " + std::to_string(id + 1) + " (1 to 10 expected).";
        return kInvalidInput;
      }
      fumora::GasComponent& g = gas.comp[k];
      g.fraction = c.gasFracs[k][e];
      for (int t = 0; t < 3; ++t) {
        g.con[t] = c.gcon[t][id];
        g.vis[t] = c.gvis[t][id];
        g.cp[t] = c.gcp[t][id];
      }
      g.molWeight = c.molWeight[id];
      g.gamma = c.gamma[id];
      if (!(g.fraction >= 0.0) || !(g.molWeight > 0.0)) {
        message = std::string("The gas of ") + what + " " + std::to_string(e) +
                  " has a negative fraction or a molecular weight that is not above zero.";
        return kInvalidInput;
      }
      total += g.fraction;
    }
    if (!(total > 0.0)) {
      message = std::string("The gas of ") + what + " " + std::to_string(e) + " has no component with a fraction above zero.";
      return kInvalidInput;
    }
    // Free-molecule conduction adds by partial pressure: use fractions of the whole.
    for (int k = 0; k < gas.count; ++k) gas.comp[k].fraction /= total;
    return kOk;
  };

  m.gasGaps = 0;
  for (int j = 1; j < n; ++j) {
    GapData& g = m.gap[j - 1];
    g.width = c.gap[j - 1];
    if (std::int32_t code = gatherGas(j, g.gas, "gap"); code != kOk) return code;
    g.vacuum = g.gas.pressure <= c.vacuumMaxPressure && g.width <= c.vacuumMaxGapThickness;
    if (g.vacuum) {
      for (int k = 0; k < g.gas.count; ++k)
        if (g.gas.comp[k].fraction > 0.0 && !(g.gas.comp[k].gamma > 1.0)) return kBadGamma;
    } else {
      ++m.gasGaps;
    }
    g.pillars = c.pillar[j - 1] != 0;
    if (g.pillars) {
      const double s = c.pillarSpacing[j - 1], a = c.pillarRadius[j - 1], kp = c.pillarConductivity[j - 1];
      if (!(s > 0.0) || !(a > 0.0) || !(kp > 0.0) || !(s > 2.0 * a)) {
        message = Format("Pillars of gap %g are not valid: spacing, radius and conductivity must be "
                         "above zero and the spacing more than twice the radius.", j);
        return kInvalidInput;
      }
      // Two constriction resistances in the glass, 1/(4 k a) each, and the pillar itself.
      const double k1 = m.layer[j - 1].k, k2 = m.layer[j].k;
      g.aveGlassCond = 2.0 * k1 * k2 / (k1 + k2);
      const double resistance = 1.0 / (2.0 * g.aveGlassCond * a) + g.width / (kp * std::numbers::pi * a * a);
      g.pillarConductance = 1.0 / (s * s * resistance);
    }
  }

  m.standard = c.standard;
  m.en673 = fumora::IsEn673(c.standard);
  m.en673Design = c.standard == fumora::kStandardEn673Design;
  m.tilt = c.tilt;
  m.igHeight = c.igheight;
  m.winHeight = c.winheight;
  m.ibcOut = c.ibc[0];
  m.ibcIn = c.ibc[1];
  m.hFixedOut = c.hout;
  m.hFixedIn = c.hin;
  m.wind = c.wspeed;
  m.windDirection = c.wdir;
  m.insideSpeed = c.insidespeed;
  m.tAirOut = c.ot;
  m.tAirIn = c.it;
  m.tRadIn = c.trmin;

  const auto known = [](std::int32_t code) {
    return code == 0 || code == 1 || code == 2 || code == -2 || code == -3;
  };
  if (m.en673) {
    if (m.ibcOut != 1) return kEn673OutdoorBoundary;
    if (m.ibcIn != 1 && m.ibcIn != 2) return kEn673IndoorBoundary;
    if (!(m.hFixedOut > 0.0)) return kOutdoorFilmNotPhysical;
    if (!(m.hFixedIn > 0.0)) return kIndoorFilmNotPhysical;
  } else {
    if (!known(m.ibcOut)) return kOutdoorFilmNotPhysical;
    if (!known(m.ibcIn)) return kIndoorFilmNotPhysical;
    if ((m.ibcOut == 1 || m.ibcOut == 2) && !(m.hFixedOut > 0.0)) return kOutdoorFilmNotPhysical;
    if ((m.ibcIn == 1 || m.ibcIn == 2) && !(m.hFixedIn > 0.0)) return kIndoorFilmNotPhysical;
  }
  // A fixed combined coefficient carries the radiation: the environment then reflects fully.
  m.epsEnvOut = m.ibcOut == 1 ? 0.0 : 1.0;
  m.epsEnvIn = m.ibcIn == 1 ? 0.0 : c.eroom;
  if (!m.en673 && m.ibcIn == 0 && c.insidespeed <= 0.0) {
    if (std::int32_t code = gatherGas(n, m.indoorGas, "environment"); code != kOk) return code;
  }

  if (std::int32_t code = SetUpCavities(c, m, message, warning); code != kOk) return code;

  return kOk;
}

// Radiant temperature of the outdoor hemisphere: sky (clear part at the sky temperature and
// emissivity, cloudy part at the air temperature) and ground at the air temperature, by view.
double OutdoorRadiantTemperature(const KelvorCall& c) {
  const double fSky = 0.5 * (1.0 + std::cos(c.tilt * std::numbers::pi / 180.0));
  const double sky = c.clearSkyFraction * c.esky * std::pow(c.tsky, 4) +
                     (1.0 - c.clearSkyFraction) * std::pow(c.ot, 4);
  const double g = fSky * sky + (1.0 - fSky) * std::pow(c.ot, 4);
  return std::pow(g, 0.25);
}

double Ratio(double num, double den, double fallback) {
  return std::fabs(den) > 1e-9 ? num / den : fallback;
}

// Radiative coefficient of plane j: the net radiative flux over the temperature difference of
// the surfaces (or environment radiant temperatures) on its two sides; the EN 673 linear value.
double RadiativeCoefficient(const Solver& solver, int j, const Boundary& bc, const Solution& s) {
  const Model& m = solver.model();
  const int n = m.n;
  if (m.en673) return s.hRadEn[j];
  double tOuter, tInner;
  solver.PlaneTemperatures(j, bc, s, tOuter, tInner);
  const double qRad = solver.InnerRadiosity(j, bc).Eval(s.x.data()) -
                      solver.OuterRadiosity(j, bc).Eval(s.x.data());
  double t1 = tOuter, t2 = tInner, e1 = m.epsEnvOut, e2 = m.epsEnvIn;
  if (j == 0) t1 = bc.tRadOut, e2 = m.layer[0].ef;
  else e1 = m.layer[j - 1].eb;
  if (j == n) t2 = bc.tRadIn;
  else e2 = m.layer[j].ef;
  const double tm = 0.5 * (t1 + t2);
  const double den = (e1 > 0.0 && e2 > 0.0) ? 1.0 / e1 + 1.0 / e2 - 1.0 : 0.0;
  const double linear = den > 0.0 ? 4.0 * kSigma * tm * tm * tm / den : 0.0;
  return Ratio(qRad, t2 - t1, linear);
}

// Difference of the indoor and outdoor environmental temperatures: air and radiant
// temperature of each side weighted by its convective and radiative film coefficients.
double EnvironmentalDifference(const Solver& solver, const Boundary& bc, const Solution& s) {
  const Model& m = solver.model();
  const int n = m.n;
  auto environmental = [&](int j, double tAir, double tRad) {
    if (m.en673) return tAir;
    const double hc = s.h[j], hr = RadiativeCoefficient(solver, j, bc, s);
    return hc + hr > 0.0 ? (hc * tAir + hr * tRad) / (hc + hr) : tAir;
  };
  return environmental(n, bc.tAirIn, bc.tRadIn) - environmental(0, bc.tAirOut, bc.tRadOut);
}

}  // namespace

void Kelvor90(KelvorCall& c) {
  if (c.calcDeflection != 0) return SolveWithDeflection(c);
  c.message.clear();
  Model m;
  std::string message;
  std::int32_t warning = kOk;
  std::int32_t code = BuildModel(c, m, message, warning);
  if (code != kOk) {
    c.errcode = code;
    c.message = message;
    return;
  }
  m.tRadOut = OutdoorRadiantTemperature(c);
  const int n = m.n;
  Solver solver(m);

  Boundary bc{c.ot, m.tRadOut, c.it, c.trmin, c.solar};
  Solution s;
  // Start from the surface temperatures of the last solve when they are plausible.
  bool warm = true;
  {
    const double lo = std::min({c.ot, c.it, c.tsky, c.trmin}) - 100.0;
    const double hi = std::max({c.ot, c.it, c.tsky, c.trmin}) + 200.0;
    for (int i = 0; i < 2 * n && warm; ++i)
      warm = std::isfinite(c.thets[i]) && c.thets[i] > std::max(lo, 1.0) && c.thets[i] < hi;
    if (warm) {
      for (int i = 0; i < n; ++i) {
        s.x[Tf(i)] = c.thets[2 * i];
        s.x[Tb(i)] = c.thets[2 * i + 1];
      }
    }
  }
  code = solver.Solve(bc, s, message, warm);
  if (code != kOk) {
    c.errcode = code;
    c.message = code == kInvalidInput ? message : std::string();
    return;
  }

  // Fluxes of the solve with the case's solar flux.
  std::array<double, kMaxGaps + 2> planeQ{}, cavityQ{};
  for (int j = 0; j <= n; ++j) {
    planeQ[j] = solver.SideFlux(j, true, bc, s).Eval(s.x.data());
    if (solver.IsCavity(j)) cavityQ[j] = solver.CavityHeat(j, bc, s).Eval(s.x.data());
  }
  const double qIndoor = solver.RoomLoss(bc, s).Eval(s.x.data());

  // U-factor without solar flux, over the difference of the environmental temperatures;
  // SHGC from the change of the indoor flux with the solar flux.
  double uval = 0.0, shgc = 0.0;
  const std::int32_t uWarning = s.warning;
  Boundary dark = bc;
  dark.absorbedScale = 0.0;
  const auto fail = [&](std::int32_t failure) {
    c.errcode = failure;
    c.message = failure == kInvalidInput ? message : std::string();
  };
  // The U-factor from the dark solve; with equal indoor and outdoor environments it is taken at
  // one kelvin more indoors.
  const auto uFactor = [&](const Solution& sDark) -> std::int32_t {
    const double dTn = EnvironmentalDifference(solver, dark, sDark);
    if (std::fabs(dTn) >= 0.01) {
      uval = solver.RoomLoss(dark, sDark).Eval(sDark.x.data()) / dTn;
      return kOk;
    }
    Boundary warmer = dark;
    warmer.tAirIn += 1.0;
    warmer.tRadIn += 1.0;
    Solution s1 = sDark;
    const std::int32_t result = solver.Solve(warmer, s1, message, true);
    if (result == kOk)
      uval = solver.RoomLoss(warmer, s1).Eval(s1.x.data()) / EnvironmentalDifference(solver, warmer, s1);
    return result;
  };
  if (std::fabs(c.solar) > kSolarThreshold) {
    Solution s0 = s;  // the dark solve starts from the sunny one
    code = solver.Solve(dark, s0, message, true);
    if (code != kOk) return fail(code);
    shgc = c.totsol + (solver.RoomLoss(dark, s0).Eval(s0.x.data()) - qIndoor) / c.solar;
    code = uFactor(s0);
  } else {
    // Linear response of the converged balance to a unit incident flux.
    std::array<double, kMaxUnknowns> delta{};
    for (int i = 0; i < n; ++i) {
      const LayerData& L = m.layer[i];
      const double r = L.d / L.k;
      delta[4 * i + 2] = L.absorbed;
      delta[4 * i + 3] = r * 0.5 * L.absorbed;
    }
    s.lu.Solve(delta.data());
    Lin q = solver.RoomLoss(bc, s);
    double dq = 0.0;
    for (int t = 0; t < q.m; ++t) dq += q.a[t] * delta[q.idx[t]];
    shgc = c.totsol - dq;
    code = uFactor(s);
  }
  if (code != kOk) return fail(code);

  // Surface values.
  for (int i = 0; i < n; ++i) {
    const LayerData& L = m.layer[i];
    c.thets[2 * i] = s.x[Tf(i)];
    c.thets[2 * i + 1] = s.x[Tb(i)];
    c.surfaceAux[2 * i] = L.ef * kSigma * std::pow(s.x[Tf(i)], 4);
    c.surfaceAux[2 * i + 1] = L.eb * kSigma * std::pow(s.x[Tb(i)], 4);
    c.radiosity[2 * i + 1] = s.x[Jf(i)];
    c.radiosity[2 * i + 2] = s.x[Jb(i)];
  }
  c.radiosity[0] = solver.OuterRadiosity(0, bc).Eval(s.x.data());
  c.radiosity[2 * n + 1] = solver.InnerRadiosity(n, bc).Eval(s.x.data());
  for (int i = 2 * n + 2; i < 22; ++i) c.radiosity[i] = 0.0;

  c.q.fill(0.0);
  for (int j = 0; j <= n; ++j) c.q[2 * j] = planeQ[j];
  for (int i = 0; i < n; ++i) c.q[2 * i + 1] = planeQ[i + 1] + 0.5 * m.layer[i].absorbed * c.solar;
  c.qv.fill(0.0);
  for (int j = 0; j <= n; ++j) c.qv[2 * j] = cavityQ[j];
  c.hflux = qIndoor;

  // Film and gap coefficients per plane.
  c.hcgap.fill(0.0);
  c.hrgap.fill(0.0);
  // Convective coefficient of a cavity: the mean convective flux of its two sides over the
  // temperature difference of its surfaces.
  auto cavityCoefficient = [&](int j) {
    const double a = solver.CavityConvection(j, true, bc, s).Eval(s.x.data());
    const double b = solver.CavityConvection(j, false, bc, s).Eval(s.x.data());
    return Ratio(0.5 * (a + b), s.x[Tf(j)] - s.x[Tb(j - 1)], s.h[j]);
  };
  for (int j = 0; j <= n; ++j) {
    c.hcgap[j] = solver.IsCavity(j) ? cavityCoefficient(j) : s.h[j] - s.hRadEn[j];
    c.hrgap[j] = RadiativeCoefficient(solver, j, bc, s);
  }
  c.hcon_out = c.hcgap[0];
  c.hrad_out = c.hrgap[0];
  c.hcon_in = c.hcgap[n];
  c.hrad_in = c.hrgap[n];
  c.hout = c.hcon_out + c.hrad_out;
  c.hin = c.hcon_in + c.hrad_in;

  // Effective conductivities.
  c.layerKeff.fill(0.0);
  c.gapKeff.fill(0.0);
  c.gapKeffNoPillar.fill(0.0);
  c.shadeGapKeffConv.fill(0.0);
  c.aveGlassCond.fill(0.0);
  c.condOfPillarArray.fill(0.0);
  double thickness = 0.0, resistance = 0.0;
  for (int i = 0; i < n; ++i) {
    c.layerKeff[i] = m.layer[i].k;
    thickness += m.layer[i].d;
    resistance += m.layer[i].d / m.layer[i].k;
  }
  for (int j = 1; j < n; ++j) {
    const GapData& g = m.gap[j - 1];
    double tOuter, tInner;
    solver.PlaneTemperatures(j, bc, s, tOuter, tInner);
    const double total = s.h[j] + (m.en673 ? 0.0 : c.hrgap[j]);
    const double flux = planeQ[j] + 0.5 * cavityQ[j];  // the mean of the two sides
    const double keff = g.width * Ratio(flux, tInner - tOuter, total);
    c.gapKeff[j - 1] = keff;
    c.gapKeffNoPillar[j - 1] = keff - g.width * s.hPillar[j];
    c.aveGlassCond[j - 1] = g.aveGlassCond;
    c.condOfPillarArray[j - 1] = g.pillarConductance;
    thickness += g.width;
    if (keff > 0.0) resistance += g.width / keff;
  }
  c.keff = resistance > 0.0 ? thickness / resistance : 0.0;

  // Shading layers: the convective conductivity of the gaps next to each, the outdoor and
  // indoor shade ratios.
  for (int i = 0; i < n; ++i) {
    if (m.layer[i].type == 0) continue;
    double width = 0.0, res = 0.0;
    for (int j : {i, i + 1}) {
      if (j < 1 || j >= n) continue;
      const double h = c.hcgap[j] - s.hPillar[j];
      width += m.gap[j - 1].width;
      if (h > 0.0) res += 1.0 / h;
    }
    c.shadeGapKeffConv[i] = res > 0.0 ? width / res : 0.0;
  }
  c.shadeEmisRatioOut = c.shadeEmisRatioIn = 1.0;
  c.shadeHcRatioOut = c.shadeHcRatioIn = 1.0;
  c.hcWithoutShadeOut = c.hcon_out;
  c.hcWithoutShadeIn = c.hcon_in;
  if (n > 1) {
    // Emissivity of a shade before a surface, both at one temperature, over that surface's
    // own: 1 - (shade reflectance + tau^2 rho / (1 - rho' rho)) - tau tau_g / (1 - rho' rho).
    auto emisRatio = [](const LayerData& shade, double rShadeOut, double rShadeIn,
                        const LayerData& glass, double eGlass, double rGlass) {
      const double mult = 1.0 / (1.0 - rShadeIn * rGlass);
      const double rho = rShadeOut + shade.tir * shade.tir * rGlass * mult;
      const double tau = shade.tir * glass.tir * mult;
      return Ratio(1.0 - rho - tau, eGlass, 1.0);
    };
    auto environmentFilm = [&](bool outdoors, double ts) {
      double h = 0.0;
      std::string unused;
      solver.EnvironmentFilm(outdoors, ts, bc, h, unused);
      return h;
    };
    const LayerData& first = m.layer[0];
    const LayerData& last = m.layer[n - 1];
    if (first.type != 0) {
      const LayerData& glass = m.layer[1];
      c.shadeEmisRatioOut = emisRatio(first, first.rf, first.rb, glass, glass.ef, glass.rf);
      c.hcWithoutShadeOut = environmentFilm(true, s.x[Tf(1)]);
      const double toAir = s.h[0] * (s.x[Tf(0)] - bc.tAirOut) +
                           (m.gap[0].air == Air::kOutdoors ? cavityQ[1] : 0.0);
      c.shadeHcRatioOut = Ratio(toAir, c.hcWithoutShadeOut * (s.x[Tf(1)] - bc.tAirOut), 1.0);
    }
    if (last.type != 0) {
      const LayerData& glass = m.layer[n - 2];
      c.shadeEmisRatioIn = emisRatio(last, last.rb, last.rf, glass, glass.eb, glass.rb);
      c.hcWithoutShadeIn = environmentFilm(false, s.x[Tb(n - 2)]);
      const double toAir = s.h[n] * (s.x[Tb(n - 1)] - bc.tAirIn) +
                           (m.gap[n - 2].air == Air::kIndoors ? cavityQ[n - 1] : 0.0);
      c.shadeHcRatioIn = Ratio(toAir, c.hcWithoutShadeIn * (s.x[Tb(n - 2)] - bc.tAirIn), 1.0);
    }
  }
  c.layerDeflection.fill(0.0);
  for (int j = 0; j < kMaxGaps; ++j) c.gapWidth[j] = j < n - 1 ? c.gap[j] : 0.0;
  // Cavity air per plane: speed, mean, outlet and inlet temperatures.
  c.out91.fill(0.0);
  c.out92.fill(0.0);
  c.out93.fill(0.0);
  c.out94.fill(0.0);
  for (int j = 1; j < n; ++j) {
    if (!solver.IsCavity(j)) continue;
    const CavityState& cs = s.cav[j];
    const double tav = cs.tav.Eval(s.x.data()), tin = cs.tin.Eval(s.x.data());
    c.out91[j] = cs.v;
    c.out92[j] = cs.tm.Eval(s.x.data());
    c.out93[j] = tav - (tav - tin) * cs.e;
    c.out94[j] = tin;
  }
  c.out97.fill(0.0);
  c.out98.fill(0.0);
  c.out95 = c.out96 = 0.0;

  c.uval = uval;
  c.shgf = shgc;
  c.sc = shgc / 0.87;
  c.errcode = warning != kOk ? warning : uWarning;
  c.message = warning != kOk ? message : std::string();
}

}  // namespace kelvor
