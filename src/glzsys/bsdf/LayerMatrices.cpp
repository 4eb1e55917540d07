/*
 * Builds the four matrices of one glass layer on an angle basis and reduces matrices to a
 * hemispherical value and an absorptance per column. The specular mode calls a process-wide
 * angular routine, which must be registered first; the diffusing mode does without it. Matrix
 * elements are values divided by lambda, and CalcHemispherical multiplies by lambda again, so it
 * recovers the layer's values. CalcLayerAbsorptance then works on the resulting vectors and may
 * correct them.
 */
#include "glzsys/bsdf/LayerMatrices.h"

#include <cmath>
#include <cstdio>
#include <numeric>

#include "base/RunningProgram.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "glzsys/bsdf/NumberText.h"

namespace {

// Created on first use, so registration works even during static initialisation. Replacing the
// routine takes no lock and belongs before any concurrent calculation.
GlassAngularRoutine& Routine()
{
    static GlassAngularRoutine routine;
    return routine;
}

double SettingNumber(const char* key, const char* fallback)
{
    const std::string text = RunningProgram().m_IniFile.GetString(kSettingsSection, key, fallback);
    double value = 0.0;
    // A setting that does not convert is replaced by the fallback text, converted the same way.
    if (!fenrik::bsdf_text::WholeNumber(text, value))
        fenrik::bsdf_text::WholeNumber(fallback, value);
    return value;
}

// A matrix that already has the size keeps its contents, which the offDiagonalZero shortcut relies
// on.
void Square(DenseMatrix& m, int n)
{
    if (m.Rows() != n || m.Columns() != n || !m.HasStorage())
        m.Resize(n, n);
}

} // namespace

void SetGlassAngularRoutine(GlassAngularRoutine routine)
{
    Routine() = std::move(routine);
}

const GlassAngularRoutine& GetGlassAngularRoutine()
{
    return Routine();
}

void ReadAngularTolerances(double& lower, double& upper)
{
    lower = SettingNumber("AngularCalcLowerTolerance", "1.0e-10");
    upper = SettingNumber("AngularCalcUpperTolerance", "5.0e-4");
}

int CalcLayerAngularProperties(DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb,
                               long glassId, double Tfront, double Tback, double Rfront,
                               double Rback, const AngleBasis& basis, int mode, double wavelength,
                               bool offDiagonalZero)
{
    const int n = basis.patchTotal;
    Square(Tf, n);
    Square(Tb, n);
    Square(Rf, n);
    Square(Rb, n);
    if (mode == kLayerModeDiffusing) {
        // Every direction out equally bright: value / (total lambda) integrates to the value for
        // every incident patch, from either side.
        const double total = std::accumulate(basis.lambdas.begin(), basis.lambdas.end(), 0.0);
        const double values[4] = {Tfront, Tback, Rfront, Rback};
        DenseMatrix* outs[4] = {&Tf, &Tb, &Rf, &Rb};
        for (int m = 0; m < 4; ++m) {
            // With value 0.6 and total lambda 3 each element is 0.2, and a column sums to 0.2 * 3
            // = 0.6. A total of zero gives zeros instead of a division by zero.
            const double v = total > 0.0 ? values[m] / total : 0.0;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    (*outs[m])[i][j] = v;
        }
        return 0;
    }
    if (mode != kLayerModeSpecular)
        return 0;

    const GlassAngularRoutine& angular = Routine();
    if (!angular) {
        ShowMessage("Error in angular dependence calculation: no angular model of glass layers is "
                    "available.");
        return -1;
    }
    double lower = 0.0, upper = 0.0;
    ReadAngularTolerances(lower, upper);
    // Reused matrices may hold old values off the diagonal, and the loop below writes only the
    // diagonal.
    if (!offDiagonalZero) {
        Tf.Zero();
        Tb.Zero();
        Rf.Zero();
        Rb.Zero();
    }
    // The patches of a ring share their theta: the model runs once per ring.
    GlassAngularValues front, back;
    // Needed because a first patch at theta 0 would otherwise match lastTheta's initial value and
    // skip the model.
    bool haveTheta = false;
    double lastTheta = 0.0;
    for (int c = 0; c < n; ++c) {
        const double theta = basis.GetPatchTheta(c);
        bool ok = true;
        // Only consecutive patches share a result: thetas 0, 10, 10, 20 run the model for three
        // angles.
        if (!haveTheta || theta != lastTheta) {
            front = GlassAngularValues{};
            ok = angular(glassId, theta, wavelength, Tfront, Rfront, Rback, lower, upper, front);
            back = front;
            // The second run is needed only when the back transmittance differs, and supplies just
            // T and k; both reflectances come from the first run.
            if (ok && Tback != Tfront)
                ok = angular(glassId, theta, wavelength, Tback, Rfront, Rback, lower, upper, back);
            haveTheta = ok;
            lastTheta = theta;
        }
        if (!ok) {
            // If the first run failed, back is a copy of front, so this is still the k of the run
            // that failed. Columns before c have already been written.
            const double k = Tback != Tfront ? back.k : front.k;
            char text[256];
            std::snprintf(text, sizeof text,
                          "Error in angular dependence calculation.  Allowable range for K is "
                          "given as [%.3e, %.3e] and K is calculated to be %.3e.",
                          lower, upper, k);
            ShowMessage(text);
            return -1;
        }
        const double lambda = basis.lambdas[static_cast<std::size_t>(c)];
        // A transmittance of 0.8 on a patch with lambda 0.05 is stored as 16.
        Tf[c][c] = front.T / lambda;
        Tb[c][c] = back.T / lambda;
        Rf[c][c] = front.Rf / lambda;
        Rb[c][c] = front.Rb / lambda;
    }
    return 0;
}

void CalcHemispherical(const DenseMatrix& m, const AngleBasis& basis, bool specular,
                       std::vector<double>& h)
{
    const int n = m.Columns();
    h.assign(static_cast<std::size_t>(n), 0.0);
    const double* lambda = basis.lambdas.data();
    if (specular) {
        for (int c = 0; c < n; ++c)
            h[static_cast<std::size_t>(c)] = m[c][c] * lambda[c];
        return;
    }
    // Goes row by row to read the storage in order, adding to all column sums at once; basis needs
    // a lambda for each row.
    for (int k = 0; k < m.Rows(); ++k) {
        const double* row = m[k];
        const double w = lambda[k];
        for (int c = 0; c < n; ++c)
            h[static_cast<std::size_t>(c)] += row[c] * w;
    }
}

void CalcLayerAbsorptance(std::vector<double>& T, std::vector<double>& R, std::vector<double>& a)
{
    a.assign(T.size(), 0.0);
    for (std::size_t c = 0; c < T.size(); ++c) {
        const double value = 1.0 - T[c] - R[c];
        // NaN needs its own test because it compares false with 0.
        if (value < 0.0 || std::isnan(value)) {
            const double sum = T[c] + R[c];
            // T = 0.7 and R = 0.5 sum to 1.2 and become about 0.583 and 0.417. A NaN or infinite
            // sum cannot be scaled, so T and R then stay as they are.
            if (sum > 0.0 && std::isfinite(sum)) {
                T[c] /= sum;
                R[c] /= sum;
            }
            a[c] = 0.0;
        } else {
            a[c] = value;
        }
    }
}
