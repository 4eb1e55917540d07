/*
 * Combines the results of frame sections and glass lites into area-weighted condensation figures.
 * Each condition adds its values times areas to running sums, while the names of parts without
 * results are collected. If a part prevents the calculation, the function returns before any
 * averaging. Otherwise row n receives the means over the n conditions, and CR turns the sums of
 * all rows into the totals, stored in the column after the last frame or lite.
 */
#include "window/CondensationIndex.h"

#include <algorithm>
#include <cmath>

namespace {

float CR(double sum, double area, double exponent) {
  // With sum 2, area 8 and exponent 0.5 the result is (1 - 0.5) * 100 = 50. With no area the sum
  // is used undivided, which avoids a division by zero.
  return static_cast<float>(area > 0 ? (1.0 - std::pow(sum / area, exponent)) * 100.0
                                     : (1.0 - std::pow(sum, exponent)) * 100.0);
}

void AddOnce(std::vector<std::string>& list, const std::string& text) {
  // The same part can be used in several places, so its name is added only the first time.
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// A frame or divider without results: its model file missing, or its results not current.
void AddName(CIOutcome& o, const std::string& name, const std::string& missingFile) {
  if (missingFile.empty()) AddOnce(o.missingResults, name);
  else AddOnce(o.missingFiles, name + ": " + missingFile);
}

}  // namespace

CIOutcome CombineCondensationIndex(const std::vector<CISection>& sections, const std::vector<CILite>& lites,
                                   const CIConditions& c, CondensationResults& out) {
  CIOutcome o;
  out.frame_area_sum = out.glass_area_sum = out.edge_area_sum = out.div_area_sum = out.div_edge_area_sum = 0;
  // At least one condition is used, so the divisions by n are valid; the arrays have one row more
  // than the maximum for the means.
  const int n = std::clamp(c.count, 1, kCIMaxConditions);
  const int nFrames = static_cast<int>(sections.size());
  const int nLites = static_cast<int>(lites.size());
  double F[kCIMaxConditions + 1] = {}, E[kCIMaxConditions + 1] = {}, G[kCIMaxConditions + 1] = {};
  // calculated is tested between conditions only, so a condition with a missing result still goes
  // on to collect further names.
  for (int i = 0; i < n && o.calculated; ++i) {
    out.ci_dew_points[i] = c.dewPoint[i];
    for (int s = 0; s < nFrames; ++s) {
      const CISection& sec = sections[s];
      if (!sec.found) continue;  // a missing frame record contributes nothing
      if (!sec.kalde) {
        o.allKalde = o.calculated = false;
        break;
      }
      if (sec.loaded) {
        out.frame_cr[i][s] = sec.frameCR[i];
        out.edge_cr[i][s] = sec.edgeCR[i];
      } else {
        o.calculated = false;
        AddName(o, sec.name, sec.missingFile);
      }
      F[i] += out.frame_cr[i][s] * sec.area;
      E[i] += out.edge_cr[i][s] * sec.edgeArea;
      // Areas do not depend on the condition, so they are summed in the first pass only.
      if (i == 0) {
        out.frame_area_sum += sec.area;
        out.edge_area_sum += sec.edgeArea;
      }
    }
    bool stop = false;
    for (int l = 0; l < nLites && !stop; ++l) {
      const CILite& lite = lites[l];
      const double m = c.dewPoint[i] + c.margin;
      double f = std::max(m - lite.surfaceT, 0.0);
      // With m = 10, surface 4 and outside -20, f is 6 / 30 = 0.2. A surface at or above m gives
      // 0, and if the outside is not below m the difference stays undivided.
      if (m - c.outsideT > 0) f /= (m - c.outsideT);
      out.glass_cr[i][l] = static_cast<float>(lite.glassArea * f);
      G[i] += lite.glassArea * f;
      if (i == 0) out.glass_area_sum += lite.glassArea;
      if (!lite.hasDividers) {
        // Without dividers the lite's own value is the plain fraction, replacing the area-weighted
        // one stored above; only G needs the area.
        out.glass_cr[i][l] = static_cast<float>(f);
        continue;
      }
      if (!lite.dividerKalde) {
        o.allKalde = o.calculated = false;
        stop = true;
        break;
      }
      if (!lite.dividerLoaded) {
        o.calculated = false;
        AddName(o, lite.dividerName, lite.dividerMissingFile);
        continue;
      }
      const double a = lite.divFrameCR[i], b = lite.divEdgeCR[i];
      out.div_frame_cr[i][l] = static_cast<float>(a);
      out.div_edge_cr[i][l] = static_cast<float>(b);
      G[i] += lite.divArea * a + lite.divEdgeArea * b;
      const double total = lite.glassArea + lite.divArea + lite.divEdgeArea;
      // Area-weighted mean over the whole lite: areas 8, 1 and 1 with values 0.2, 0.5 and 0.3 give
      // 2.4 / 10 = 0.24.
      out.glass_cr[i][l] =
          static_cast<float>(total > 0 ? (lite.glassArea * f + lite.divArea * a + lite.divEdgeArea * b) / total : 0.0);
      if (i == 0) {
        out.div_area_sum += lite.divArea;
        out.div_edge_area_sum += lite.divEdgeArea;
        // Divider areas count as glass area because their contributions were added to G.
        out.glass_area_sum += lite.divArea + lite.divEdgeArea;
      }
    }
    if (stop) break;
  }
  // On failure the mean row and the totals are not written, so the caller must check calculated
  // before using out.
  if (!o.calculated) return o;
  // Row n: the mean of the conditions' values and sums.
  for (int l = 0; l < nLites; ++l) {
    double g = 0, df = 0, de = 0;
    for (int i = 0; i < n; ++i) {
      g += out.glass_cr[i][l];
      df += out.div_frame_cr[i][l];
      de += out.div_edge_cr[i][l];
    }
    out.glass_cr[n][l] = static_cast<float>(g / n);
    out.div_frame_cr[n][l] = static_cast<float>(df / n);
    out.div_edge_cr[n][l] = static_cast<float>(de / n);
  }
  for (int s = 0; s < nFrames; ++s) {
    double fr = 0, ed = 0;
    for (int i = 0; i < n; ++i) {
      fr += out.frame_cr[i][s];
      ed += out.edge_cr[i][s];
    }
    out.frame_cr[n][s] = static_cast<float>(fr / n);
    out.edge_cr[n][s] = static_cast<float>(ed / n);
  }
  for (int i = 0; i < n; ++i) {
    // The sums are averaged before CR is applied, which differs from averaging the figures. With
    // area 1 and exponent 0.5, sums 0 and 0.25 give 100 and 50, but their mean 0.125 gives about
    // 64.6.
    F[n] += F[i] / n;
    E[n] += E[i] / n;
    G[n] += G[i] / n;
  }
  for (int j = 0; j <= n; ++j) {
    const float frame = CR(F[j], out.frame_area_sum, c.exponent);
    const float edge = CR(E[j], out.edge_area_sum, c.exponent);
    const float glass = CR(G[j], out.glass_area_sum, c.exponent);
    const float glassEdge = CR(E[j] + G[j], out.glass_area_sum + out.edge_area_sum, c.exponent);
    out.frame_cr[j][nFrames] = frame;
    out.edge_cr[j][nFrames] = edge;
    out.glass_cr[j][nLites] = glass;
    out.glass_edge_cr[j][nLites] = glassEdge;
    out.cr_frame_glass_edge[j] = std::min(glassEdge, frame);
    // The weakest part decides: edge 60, frame 45 and glass 52 give 45.
    out.cr_overall[j] = std::min({edge, frame, glass});
  }
  return o;
}
