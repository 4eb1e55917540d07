#include "platform/orvanta/Orvanta.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/orvanta/StandardsFile.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kWeightings = {"Solar", "Photopic", "TUV", "TDW", "TKR",
                                              "Color_TristimX", "Color_TristimY", "Color_TristimZ"};

// The shipped standards file, passed as the caller does: folder with separator and name.
struct Shipped {
  std::string folder = orvanta::DefaultStandardsPath().parent_path().string() + "/";
  std::string name = orvanta::DefaultStandardsPath().filename().string();
};

// An uneven grid over 0.25 to 2.6 micrometres with one value throughout.
struct Flat {
  std::vector<double> wl, v;
  explicit Flat(double value) {
    for (double w = 0.25; w < 2.6; w += (w < 0.4 ? 0.0037 : w < 1.0 ? 0.011 : 0.05)) {
      wl.push_back(w);
      v.push_back(value);
    }
  }
};

struct Result {
  double a = -7, b = -7, c = -7;
  std::int32_t flag = -7;
  std::string text;
};

class OrvantaTest : public ::testing::Test {
 protected:
  std::unique_ptr<orvanta::Orvanta> component = orvanta::CreateOrvanta();
  Shipped file;

  Result Average(const std::string& weighting, const std::vector<double>& wl, const std::vector<double>& v,
                 const std::string& folder, const std::string& name) {
    Result r;
    component->WeightedAverage(folder, name, weighting, wl, v, r.a, r.flag, r.text);
    return r;
  }
  Result Average(const std::string& weighting, const std::vector<double>& wl, const std::vector<double>& v) {
    return Average(weighting, wl, v, file.folder, file.name);
  }
  // Operations 3, 6 and 14 with the weighting names in the caller's spelling.
  Result Colour(int operation, const std::vector<double>& wl, const std::vector<double>& v) {
    Result r;
    const std::string x = "COLOR_TRISTIMX", y = "COLOR_TRISTIMY", z = "COLOR_TRISTIMZ";
    if (operation == 3) component->CieTristimulus(file.folder, file.name, x, y, z, wl, v, r.a, r.b, r.c, r.flag, r.text);
    if (operation == 6) component->CieLab(file.folder, file.name, x, y, z, wl, v, r.a, r.b, r.c, r.flag, r.text);
    if (operation == 14)
      component->DominantWavelength(file.folder, file.name, x, y, z, wl, v, r.a, r.b, r.c, r.flag, r.text);
    return r;
  }
};

TEST_F(OrvantaTest, ConstantSpectrumAveragesToItselfUnderEveryWeighting) {
  for (double value : {0.0, 0.37, 1.0}) {
    const Flat flat(value);
    for (const std::string& w : kWeightings) {
      const Result r = Average(w, flat.wl, flat.v);
      ASSERT_EQ(r.flag, 0) << w << ": " << r.text;
      EXPECT_NEAR(r.a, value, 1e-12) << w;
    }
  }
}

TEST_F(OrvantaTest, UnusedTailOfZerosEndsTheSpectrum) {
  // A 2000-point array holding 4 points, as the calculation's fixed arrays do.
  std::vector<double> wl(2000, 0.0), v(2000, 0.0);
  const double points[4][2] = {{0.3, 0.1}, {0.8, 0.9}, {1.6, 0.5}, {2.5, 0.2}};
  for (int i = 0; i < 4; ++i) wl[i] = points[i][0], v[i] = points[i][1];
  const Result whole = Average("Solar", wl, v);
  const Result exact = Average("Solar", {wl.begin(), wl.begin() + 4}, {v.begin(), v.begin() + 4});
  ASSERT_EQ(whole.flag, 0) << whole.text;
  EXPECT_DOUBLE_EQ(whole.a, exact.a);
}

// One component serves a calculation's averages in turn: spectra on one grid, a shorter grid,
// the first grid's array edited in place, a value that is not a number on a grid it has
// checked before. Each answer is to the last bit that of a component made for it alone on a
// thread of its own (where nothing is kept from earlier averages).
TEST_F(OrvantaTest, AveragesInTurnOnChangingGridsAreThoseOfFreshComponents) {
  std::vector<double> wl, rising, falling;
  for (double w = 0.3; w < 2.5; w += (w < 0.8 ? 0.01 : 0.04)) {
    wl.push_back(w);
    rising.push_back(0.1 + 0.3 * w);
    falling.push_back(0.9 - 0.2 * w * w / 2.5);
  }
  const std::vector<double> shortWl = {0.35, 0.5, 0.62, 0.9, 1.7}, shortV = {0.2, 0.6, 0.4, 0.3, 0.8};
  std::vector<double> edited = wl;
  for (std::size_t i = 0; i < edited.size(); ++i) edited[i] += 0.003 * std::sin(3.0 * static_cast<double>(i));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> broken = rising;
  broken[7] = nan;
  // The grid with one more point, and the grid without its last point.
  std::vector<double> longer = wl, longerV = falling, prefix(wl.begin(), wl.end() - 1);
  longer.push_back(2.55);
  longerV.push_back(0.4);

  struct Call {
    int operation;  // 1 an average, else a colour operation
    std::string weighting;
    const std::vector<double>* wl;
    const std::vector<double>* v;
  };
  const std::vector<Call> calls = {
      {1, "Solar", &wl, &rising},        {1, "Solar", &wl, &falling},         {1, "Photopic", &wl, &rising},
      {3, "", &wl, &falling},            {6, "", &wl, &rising},               {1, "Solar", &shortWl, &shortV},
      {14, "", &shortWl, &shortV},       {1, "Solar", &edited, &rising},      {6, "", &edited, &falling},
      {1, "Solar", &wl, &broken},        {1, "TUV", &wl, &rising},            {1, "Solar", &wl, &rising},
      {14, "", &wl, &falling},           {1, "Color_TristimY", &wl, &rising},  {1, "Solar", &longer, &longerV},
      {1, "Solar", &wl, &falling},       {1, "Solar", &prefix, &rising},      {1, "Solar", &wl, &rising},
  };
  const auto run = [&](const Call& c) {
    if (c.operation == 1) return Average(c.weighting, *c.wl, *c.v);
    return Colour(c.operation, *c.wl, *c.v);
  };
  std::vector<Result> inTurn;
  for (const Call& c : calls) inTurn.push_back(run(c));
  for (std::size_t k = 0; k < calls.size(); ++k) {
    Result alone;
    std::thread([&] {
      component = orvanta::CreateOrvanta();
      alone = run(calls[k]);
    }).join();
    EXPECT_EQ(inTurn[k].flag, alone.flag) << k;
    EXPECT_EQ(inTurn[k].text, alone.text) << k;
    EXPECT_EQ(inTurn[k].a, alone.a) << k;
    EXPECT_EQ(inTurn[k].b, alone.b) << k;
    EXPECT_EQ(inTurn[k].c, alone.c) << k;
  }
  EXPECT_EQ(inTurn[9].flag, orvanta::kBadValue);
  EXPECT_NE(inTurn[9].text.find("point 8"), std::string::npos) << inTurn[9].text;
  EXPECT_NE(inTurn[0].a, inTurn[7].a);  // the edited grid is another spectrum
}

// The white of a perfect transmitter: D65 on the 2-degree observer, as the CIE tables give it.
TEST_F(OrvantaTest, PerfectTransmitterIsTheD65White) {
  const Flat one(1.0);
  const Result xyz = Colour(3, one.wl, one.v);
  ASSERT_EQ(xyz.flag, 0) << xyz.text;
  EXPECT_NEAR(xyz.a, 95.047, 0.005);  // the 5 nm tables from 380 to 780 nm give 95.043
  EXPECT_NEAR(xyz.b, 100.0, 1e-9);
  EXPECT_NEAR(xyz.c, 108.883, 0.005);  // and 108.880

  const Result lab = Colour(6, one.wl, one.v);
  ASSERT_EQ(lab.flag, 0) << lab.text;
  EXPECT_NEAR(lab.a, 100.0, 1e-9);
  EXPECT_NEAR(lab.b, 0.0, 1e-9);
  EXPECT_NEAR(lab.c, 0.0, 1e-9);

  std::int16_t r = 0, g = 0, b = 0;
  component->ColorToRgb(xyz.a, xyz.b, xyz.c, r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 255);

  const Result dominant = Colour(14, one.wl, one.v);
  ASSERT_EQ(dominant.flag, 0) << dominant.text;
  EXPECT_NEAR(dominant.b, 0.0, 1e-9);
}

TEST_F(OrvantaTest, NeutralGreyOfEighteenPercentIsMiddleGrey) {
  const Flat grey(0.18419);
  const Result lab = Colour(6, grey.wl, grey.v);
  ASSERT_EQ(lab.flag, 0) << lab.text;
  EXPECT_NEAR(lab.a, 50.0, 0.01);
  EXPECT_NEAR(lab.b, 0.0, 1e-9);
  EXPECT_NEAR(lab.c, 0.0, 1e-9);
  const Result xyz = Colour(3, grey.wl, grey.v);
  EXPECT_NEAR(xyz.b, 18.419, 1e-9);
  // The photopic transmittance is the luminous Y over 100.
  EXPECT_NEAR(Average("Photopic", grey.wl, grey.v).a * 100, xyz.b, 1e-9);
}

// Light at one wavelength lies on the spectral locus: that wavelength, purity 1.
TEST_F(OrvantaTest, MonochromaticLightHasItsOwnWavelengthAndFullPurity) {
  for (double nm : {450.0, 500.0, 550.0, 600.0}) {
    const double c = nm / 1000;
    const std::vector<double> wl = {0.3, c - 0.005, c, c + 0.005, 0.9};
    const std::vector<double> v = {0, 0, 1, 0, 0};
    const Result d = Colour(14, wl, v);
    ASSERT_EQ(d.flag, 0) << d.text;
    EXPECT_NEAR(d.a, nm, 1e-6);
    EXPECT_NEAR(d.b, 1.0, 1e-9);
    EXPECT_EQ(d.c, 0.0);
  }
}

// Violet and red together make a purple: it has a complementary (negative) wavelength in the
// green, and lies close to the purple line.
TEST_F(OrvantaTest, PurpleHasAComplementaryWavelength) {
  const std::vector<double> wl = {0.3, 0.395, 0.400, 0.405, 0.695, 0.700, 0.705, 0.9};
  const std::vector<double> v = {0, 0, 1, 0, 0, 5, 0, 0};
  const Result d = Colour(14, wl, v);
  ASSERT_EQ(d.flag, 0) << d.text;
  EXPECT_EQ(d.c, 1.0);
  EXPECT_LT(d.a, -490.0);
  EXPECT_GT(d.a, -570.0);
  EXPECT_GT(d.b, 0.8);
  EXPECT_LE(d.b, 1.0 + 1e-9);
}

// sRGB of the standard's own primaries and white, and the clamping of colours outside it.
TEST_F(OrvantaTest, SrgbOfKnownColours) {
  struct Case {
    double X, Y, Z;
    int r, g, b;
  } cases[] = {
      {41.24, 21.26, 1.93, 255, 0, 0},     // red primary
      {35.76, 71.52, 11.92, 0, 255, 0},    // green primary
      {18.05, 7.22, 95.05, 0, 0, 255},     // blue primary
      {0, 0, 0, 0, 0, 0},                  // black
      {20.517, 21.586, 23.504, 128, 128, 128},     // grey: linear 0.21586 is 128/255 encoded
      {150, 150, 150, 255, 255, 255},      // brighter than white
      {60, 20, 0, 255, 0, 0},              // outside the gamut: clamped
  };
  for (const Case& c : cases) {
    std::int16_t r = -1, g = -1, b = -1;
    component->ColorToRgb(c.X, c.Y, c.Z, r, g, b);
    EXPECT_EQ(r, c.r) << c.X << " " << c.Y << " " << c.Z;
    EXPECT_EQ(g, c.g) << c.X << " " << c.Y << " " << c.Z;
    EXPECT_EQ(b, c.b) << c.X << " " << c.Y << " " << c.Z;
  }
}

TEST_F(OrvantaTest, ErrorsComeBackAsFlagAndTextWithResultsUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::string weighting;
    std::vector<double> wl, v;
    std::string folder;
    std::int32_t flag;
    std::string inText;
  } cases[] = {
      {"unknown weighting", "Scotopic", {0.4, 0.5}, {1, 1}, file.folder, orvanta::kUnknownWeighting, "Scotopic"},
      {"descending grid", "Solar", {0.5, 0.4, 0.6}, {1, 1, 1}, file.folder, orvanta::kNotAscending, "point 2"},
      {"repeated wavelength", "Solar", {0.4, 0.5, 0.5}, {1, 1, 1}, file.folder, orvanta::kNotAscending, "point 3"},
      {"no overlap", "Photopic", {3.0, 4.0}, {1, 1}, file.folder, orvanta::kNoOverlap, "Photopic"},
      {"no points", "Solar", {}, {}, file.folder, orvanta::kNoOverlap, "no points"},
      {"value not a number", "Solar", {0.4, 0.5}, {1, nan}, file.folder, orvanta::kBadValue, "point 2"},
      {"infinite wavelength", "Solar", {0.4, inf, 0.6}, {1, 1, 1}, file.folder, orvanta::kNotAscending, "point 2"},
      {"first value infinite", "Solar", {0.4, 0.5}, {-inf, 1}, file.folder, orvanta::kBadValue, "point 1"},
      {"value before a repeat not a number", "Solar", {0.4, 0.5, 0.5}, {1, nan, 1}, file.folder, orvanta::kBadValue,
       "point 2"},
      {"no such file", "Solar", {0.4, 0.5}, {1, 1}, "/nonexistent/", orvanta::kStandardsFileUnreadable,
       "/nonexistent/"},
  };
  for (const Case& c : cases) {
    const Result r = Average(c.weighting, c.wl, c.v, c.folder, file.name);
    EXPECT_EQ(r.flag, c.flag) << c.what;
    EXPECT_NE(r.text.find(c.inText), std::string::npos) << c.what << ": " << r.text;
    EXPECT_TRUE(r.text.ends_with(" - exiting")) << c.what << ": " << r.text;
    EXPECT_EQ(r.a, -7) << c.what;
  }
  // After a folder without the file the same component finds it in its own folder again.
  const Result again = Average("Solar", {0.4, 0.5}, {1, 1});
  EXPECT_EQ(again.flag, orvanta::kOk) << again.text;
  EXPECT_DOUBLE_EQ(again.a, 1.0);
  // The colour operations report the same way and leave their results alone.
  const Result r = Colour(6, {0.5, 0.4}, {1, 1});
  EXPECT_EQ(r.flag, orvanta::kNotAscending);
  EXPECT_EQ(r.a, -7);
  EXPECT_EQ(r.b, -7);
  const Result black = Colour(14, {0.3, 0.9}, {0, 0});
  EXPECT_EQ(black.flag, orvanta::kNoColour);
}

TEST(OrvantaFactory, TestsCanMakeCreationFail) {
  const auto previous = orvanta::SetOrvantaFactory([] { return std::unique_ptr<orvanta::Orvanta>(); });
  EXPECT_EQ(orvanta::CreateOrvanta(), nullptr);
  orvanta::SetOrvantaFactory(previous);
  EXPECT_NE(orvanta::CreateOrvanta(), nullptr);
}

// A standards file of the test's own making.
class OwnStandardsFile : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("orvanta-" + std::to_string(::getpid()));
  std::unique_ptr<orvanta::Orvanta> component = orvanta::CreateOrvanta();
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& text) { std::ofstream(dir / "own.std", std::ios::binary) << text; }
  Result Average(const std::vector<double>& wl, const std::vector<double>& v) {
    Result r;
    component->WeightedAverage(dir.string() + "/", "own.std", "tri", wl, v, r.a, r.flag, r.text);
    return r;
  }
};

// Weights 1, 2, 1 at 0.4, 0.5, 0.7 stand for 0.1, 0.15, 0.2 micrometres: the sums by hand.
TEST_F(OwnStandardsFile, AveragesOnTheWeightingGridWithTheSampleInterpolated) {
  Write("# three points\nWEIGHTING Tri 3\n0.4 1\n0.5 2\n0.7 1\nEND\n");
  // A ramp from 0 to 1 over the range: 0, 1/3 and 1 at the weighting points.
  EXPECT_NEAR(Average({0.4, 0.7}, {0, 1}).a, (0.3 / 3 + 0.2) / 0.6, 1e-12);
  // A spectrum from 0.45 covers only the last two points, where it is 0.6 and 1.
  EXPECT_NEAR(Average({0.45, 0.7}, {0.5, 1}).a, (0.3 * 0.6 + 0.2) / 0.5, 1e-12);
  // Points of the spectrum between the grid points do not count by themselves.
  EXPECT_NEAR(Average({0.4, 0.45, 0.5, 0.7}, {0, 9, 0, 0}).a, 0.0, 1e-12);
}

TEST_F(OwnStandardsFile, AChangedFileIsReadAgain) {
  Write("WEIGHTING Tri 2\n0.4 1\n0.6 0\nEND\n");
  EXPECT_NEAR(Average({0.4, 0.6}, {0.2, 0.8}).a, 0.2, 1e-12);
  Write("WEIGHTING Tri 2\n0.4 0\n0.6 1.0\nEND\n");
  EXPECT_NEAR(Average({0.4, 0.6}, {0.2, 0.8}).a, 0.8, 1e-12);
}

// One component serves the averages of several threads at once (a spectrum's weights are found
// in parallel): each average is that of the file it names, whatever the others name meanwhile.
TEST_F(OwnStandardsFile, OneComponentOnManyThreadsAveragesEachWithTheFileItNames) {
  // The same weighting, at the short end in one folder and at the long end in the other.
  for (const char* name : {"short", "long"}) fs::create_directories(dir / name);
  std::ofstream(dir / "short" / "own.std", std::ios::binary) << "WEIGHTING Tri 2\n0.4 1\n0.6 0\nEND\n";
  std::ofstream(dir / "long" / "own.std", std::ios::binary) << "WEIGHTING Tri 2\n0.4 0\n0.6 1\nEND\n";
  const std::string folders[2] = {(dir / "short").string() + "/", (dir / "long").string() + "/"};
  const double expected[2] = {0.2, 0.8};
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 4000; ++i) {
        const int which = (i + t) % 2;
        Result r;
        component->WeightedAverage(folders[which], "own.std", "tri", std::vector<double>{0.4, 0.6},
                                   std::vector<double>{0.2, 0.8}, r.a, r.flag, r.text);
        if (r.flag != 0 || std::abs(r.a - expected[which]) > 1e-12) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

TEST_F(OwnStandardsFile, MalformedFilesAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "no weighting functions"},
      {"WEIGHTING Tri 3\n0.4 1\n0.5 1\nEND\n", "line 4"},
      {"WEIGHTING Tri 2\n0.4 1\n0.5 1\n", "ends inside"},
      {"WEIGHTING Tri 2\n0.5 1\n0.4 1\nEND\n", "ascending"},
      {"WEIGHTING Tri 2\n0.4 -1\n0.5 1\nEND\n", "negative"},
      {"WEIGHTING Tri 2\n0.4 1,5\n0.5 1\nEND\n", "line 2"},
      {"WEIGHTING Tri 1\n0.4 1\nEND\n", "two points"},
      {"WEIGHTING Tri 2\n0.4 1\n0.5 1\nEND\nWEIGHTING TRI 2\n0.4 1\n0.5 1\nEND\n", "twice"},
      // A count the rest of the file cannot hold is refused before anything is reserved.
      {"WEIGHTING Tri 2000000000\n0.4 1\n0.5 1\nEND\n", "line 1: weighting Tri declares 2000000000 points"},
      {"# x\nWEIGHTING Tri 9223372036854775807\n0.4 1\n0.5 1\nEND\n", "line 2: weighting Tri declares"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(orvanta::StandardsFile::Parse(c.text, error), nullptr) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    Write(c.text);
    const Result r = Average({0.4, 0.5}, {1, 1});
    EXPECT_EQ(r.flag, orvanta::kStandardsFileUnreadable) << c.text;
  }
}

// A white point with X or Z of 0 leaves the colour undefined, and finite values whose sums
// overflow give no infinite result: both are refused with the results left alone.
TEST_F(OwnStandardsFile, UndefinedWhitePointsAndOverflowsAreRefused) {
  Write("WEIGHTING Tri 2\n0.4 1\n0.6 1\nEND\nWEIGHTING CX 2\n0.4 1\n0.6 1\nEND\n"
        "WEIGHTING CY 2\n0.4 1\n0.6 1\nEND\nWEIGHTING CZ 3\n0.4 1\n0.45 0\n0.6 0\nEND\n"
        "WEIGHTING CX0 2\n0.4 0\n0.6 0\nEND\nWEIGHTING Wide 2\n1 1\n100 1\nEND\n");
  const std::string folder = dir.string() + "/";
  const std::vector<double> wl = {0.45, 0.6}, v = {0.5, 0.5};
  struct Case {
    const char* what;
    int op;
    const char *x, *z;
  } cases[] = {{"Z = 0, L*a*b*", 6, "CX", "CZ"}, {"Z = 0, dominant wavelength", 14, "CX", "CZ"},
               {"X = 0, L*a*b*", 6, "CX0", "CY"}};
  for (const Case& c : cases) {
    Result r;
    r.b = r.c = -7;
    if (c.op == 6) component->CieLab(folder, "own.std", c.x, "CY", c.z, wl, v, r.a, r.b, r.c, r.flag, r.text);
    if (c.op == 14)
      component->DominantWavelength(folder, "own.std", c.x, "CY", c.z, wl, v, r.a, r.b, r.c, r.flag, r.text);
    EXPECT_EQ(r.flag, orvanta::kNoOverlap) << c.what << ": " << r.text;
    EXPECT_NE(r.text.find("white point"), std::string::npos) << c.what << ": " << r.text;
    EXPECT_EQ(r.a, -7) << c.what;
    EXPECT_EQ(r.b, -7) << c.what;
  }
  // Finite values, infinite sums (a point stands for 99 micrometres).
  Result big;
  const std::vector<double> wide = {1, 100}, huge = {1.7e308, 1.7e308};
  component->WeightedAverage(folder, "own.std", "Wide", wide, huge, big.a, big.flag, big.text);
  EXPECT_EQ(big.flag, orvanta::kBadValue) << big.text;
  EXPECT_EQ(big.a, -7);
  Result colour;
  colour.b = colour.c = -7;
  const std::vector<double> grid = {0.4, 0.6};
  component->CieTristimulus(folder, "own.std", "CX", "CY", "CY", grid, huge, colour.a, colour.b, colour.c,
                            colour.flag, colour.text);
  EXPECT_EQ(colour.flag, orvanta::kBadValue) << colour.text;
  EXPECT_EQ(colour.a, -7);
  // The tristimulus values need no white point: a Z of 0 is a value.
  Result xyz;
  component->CieTristimulus(folder, "own.std", "CX", "CY", "CZ", wl, v, xyz.a, xyz.b, xyz.c, xyz.flag, xyz.text);
  EXPECT_EQ(xyz.flag, 0) << xyz.text;
  EXPECT_NEAR(xyz.b, 50.0, 1e-9);
  EXPECT_EQ(xyz.c, 0.0);
  // An ordinary spectrum still has its colour.
  Result lab;
  component->CieLab(folder, "own.std", "CX", "CY", "CY", wl, v, lab.a, lab.b, lab.c, lab.flag, lab.text);
  EXPECT_EQ(lab.flag, 0) << lab.text;
  EXPECT_TRUE(std::isfinite(lab.a));
}

}  // namespace
