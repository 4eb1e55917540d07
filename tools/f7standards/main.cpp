// Writes the program's standards file (the weighting functions of the spectral averaging)
// from the public tables it is made of, so that every number in it can be traced:
//
//   f7standards <ASTM G173-03 csv> <CIE 1931 2-degree cmf> <CIE D65 sp> <output file>
//
// The csv has two heading lines, then wavelength (nm), extraterrestrial, global tilt and
// direct + circumsolar columns. The colour-matching functions and D65 come in the spectral
// text format of Debian's colord-data (SPECTRAL_START_NM, SPECTRAL_END_NM, SPECTRAL_BANDS and
// whitespace-separated sets between BEGIN_DATA and END_DATA).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One tabulated spectrum: wavelength (nm) to value.
using Table = std::map<double, double>;

// Numbers of the source files: strtod under the C locale this program never changes.
double Number(const std::string& text, const std::string& where) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') throw std::runtime_error(where + ": not a number: " + text);
  return v;
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::ifstream Open(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("can't open " + path);
  return in;
}

// The G173 columns: 1 extraterrestrial, 2 global tilt, 3 direct + circumsolar.
std::vector<Table> ReadG173(const std::string& path) {
  std::ifstream in = Open(path);
  std::vector<Table> columns(4);
  std::string line;
  for (int i = 0; i < 2 && std::getline(in, line); ++i) {
  }
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto parts = Split(line, ',');
    if (parts.size() < 4) throw std::runtime_error(path + ": short line: " + line);
    const double wl = Number(parts[0], path);
    for (int c = 1; c <= 3; ++c) columns[c][wl] = Number(parts[c], path);
  }
  return columns;
}

// Every set of a colord spectral file on its wavelength grid.
std::vector<Table> ReadColord(const std::string& path) {
  std::ifstream in = Open(path);
  double start = 0, end = 0;
  int bands = 0;
  std::vector<Table> sets;
  std::string line;
  bool inData = false;
  while (std::getline(in, line)) {
    const auto words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "SPECTRAL_START_NM") start = Number(words.at(1), path);
    else if (words[0] == "SPECTRAL_END_NM") end = Number(words.at(1), path);
    else if (words[0] == "SPECTRAL_BANDS") bands = static_cast<int>(Number(words.at(1), path));
    else if (words[0] == "BEGIN_DATA") inData = true;
    else if (words[0] == "END_DATA") {
      inData = false;
      break;  // a file may repeat its data; the first block is the table
    } else if (inData) {
      if (bands < 2 || static_cast<int>(words.size()) != bands)
        throw std::runtime_error(path + ": a data line does not have SPECTRAL_BANDS values");
      Table t;
      for (int i = 0; i < bands; ++i) t[start + i * (end - start) / (bands - 1)] = Number(words[i], path);
      sets.push_back(std::move(t));
    }
  }
  if (sets.empty()) throw std::runtime_error(path + ": no data");
  return sets;
}

struct Function {
  std::string name;
  std::vector<std::string> comment;
  std::vector<std::pair<double, double>> points;  // nm, weight
};

// The points of a table from lo to hi nm, each value passed through f(wavelength, value).
std::vector<std::pair<double, double>> Range(const Table& t, double lo, double hi,
                                             const std::function<double(double, double)>& f) {
  std::vector<std::pair<double, double>> points;
  for (const auto& [wl, v] : t)
    if (wl >= lo - 1e-9 && wl <= hi + 1e-9) points.emplace_back(wl, f(wl, v));
  return points;
}

// The product of two tables at the first one's wavelengths from lo to hi nm (the second must
// have every one of them).
std::vector<std::pair<double, double>> Product(const Table& a, const Table& b, double lo, double hi) {
  return Range(a, lo, hi, [&](double wl, double v) {
    const auto it = b.find(wl);
    if (it == b.end()) throw std::runtime_error("tables do not share the wavelength " + std::to_string(wl));
    return v * it->second;
  });
}

void Write(const std::string& path, const std::vector<Function>& functions) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("can't write " + path);
  out << "# FENRIK standards file: the weighting functions of the spectral averaging.\n"
         "# Written by tools/f7standards from public tables:\n"
         "#   ASTM G173-03 reference solar spectra (NREL, SMARTS 2.9.2), W m-2 nm-1\n"
         "#     (tools/f7standards/astm-g173-03.csv);\n"
         "#   CIE 1931 2-degree colour-matching functions and CIE standard illuminant D65, 5 nm\n"
         "#     (Debian colord-data: /usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf and\n"
         "#     /usr/share/colord/illuminant/CIE-D65.sp; D65 there is 1 at 560 nm).\n"
         "# Regenerate: f7standards astm-g173-03.csv CIE1931-2deg-XYZ.cmf CIE-D65.sp fenrik.std\n"
         "# Format: WEIGHTING <name> <number of points>, one line per point with the wavelength\n"
         "# (micrometres) and the weight, then END. Averages divide by the sum of the weights,\n"
         "# so each function's scale does not matter.\n";
  char buffer[64];
  for (const Function& f : functions) {
    out << "\n";
    for (const std::string& line : f.comment) out << "# " << line << "\n";
    out << "WEIGHTING " << f.name << " " << f.points.size() << "\n";
    for (const auto& [nm, w] : f.points) {
      std::snprintf(buffer, sizeof buffer, "%.4f %.7g\n", nm / 1000.0, w);
      out << buffer;
    }
    out << "END\n";
  }
  if (!out) throw std::runtime_error("can't write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: f7standards <ASTM G173-03 csv> <CIE 1931 2-degree cmf> <CIE D65 sp> <output>\n";
    return 2;
  }
  try {
    const auto g173 = ReadG173(argv[1]);
    const auto cmf = ReadColord(argv[2]);
    const auto d65 = ReadColord(argv[3]);
    if (cmf.size() != 3) throw std::runtime_error(std::string(argv[2]) + ": expected three sets (x, y, z)");
    const Table& D65 = d65[0];
    const auto identity = [](double, double v) { return v; };
    // CIE damage factor exp(-0.012 lambda) with lambda in nm, times D65.
    const auto damage = [](double wl, double v) { return std::exp(-0.012 * wl) * v; };

    std::vector<Function> functions;
    functions.push_back({"Solar",
                         {"Solar: ASTM G173-03 direct + circumsolar (air mass 1.5 direct normal),",
                          "300 to 2500 nm on the table's own grid."},
                         Range(g173[3], 300, 2500, identity)});
    functions.push_back({"Photopic",
                         {"Photopic: D65 times the CIE 1931 y-bar function, 380 to 780 nm."},
                         Product(D65, cmf[1], 380, 780)});
    const char* axes[3] = {"X", "Y", "Z"};
    const char* bars[3] = {"x-bar", "y-bar", "z-bar"};
    for (int k = 0; k < 3; ++k)
      functions.push_back({std::string("Color_Tristim") + axes[k],
                           {std::string("Color_Tristim") + axes[k] + ": D65 times the CIE 1931 " + bars[k] +
                            " function, 380 to 780 nm."},
                           Product(D65, cmf[k], 380, 780)});
    functions.push_back({"TUV",
                         {"TUV: ASTM G173-03 global tilt (37 degrees), 300 to 380 nm."},
                         Range(g173[2], 300, 380, identity)});
    functions.push_back({"TDW",
                         {"TDW: CIE damage factor exp(-0.012 lambda/nm) times D65, 300 to 600 nm."},
                         Range(D65, 300, 600, damage)});
    functions.push_back({"TKR",
                         {"TKR: Krochmann damage weighting as the first edition of ISO 9050 uses it:",
                          "relative damage exp(-0.012 lambda/nm) times D65 over 300 to 500 nm."},
                         Range(D65, 300, 500, damage)});
    Write(argv[4], functions);
  } catch (const std::exception& e) {
    std::cerr << "f7standards: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
