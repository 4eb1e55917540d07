#include <QImage>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LumivexScene.h"
#include "platform/process/ChildProcess.h"
#include "tools/lumivex/LumivexFixture.h"

namespace fs = std::filesystem;
using namespace lumivex_fixture;

namespace {

class LumivexRun : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("lumivex_" + std::to_string(::getpid()) + "_" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    std::ofstream(m_dir / "runlvx").put('\n');
  }
  // LUMIVEX_TEST_KEEP keeps the folder with its images to look at.
  void TearDown() override {
    if (!std::getenv("LUMIVEX_TEST_KEEP")) fs::remove_all(m_dir);
  }

  std::string Glazing(const std::string& name, double tvis0) {
    const std::string path = (m_dir / (name + ".xml")).string();
    EXPECT_TRUE(WriteSpecularGlazing(path, tvis0));
    return path;
  }
  // Runs the engine in the test folder; the exit code, its output in m_output.
  int Run(const std::vector<std::string>& args) {
    ChildProcess p;
    std::string error;
    const std::string log = (m_dir / "out.txt").string();
    fs::remove(log);
    if (!p.Start(LUMIVEX_PROGRAM, args, m_dir.string(), log, false, &error)) {
      ADD_FAILURE() << error;
      return -1;
    }
    const int rc = p.Wait();
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    m_output = s.str();
    return rc;
  }
  QImage Load(const std::string& name) {
    QImage image((m_dir / "Results" / name).string().c_str());
    EXPECT_FALSE(image.isNull()) << name;
    return image.convertToFormat(QImage::Format_RGB32);
  }
  // Mean luminance of a standard image, undoing its fixed exposure.
  static double MeanLuminance(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        sum += std::pow(qGray(image.pixel(x, y)) / 255.0, 2.2) * lumivex::kWhiteLuminance;
    return sum / (image.width() * image.height());
  }
  double ReportedMeanLuminance() const {
    const auto at = m_output.find("mean luminance ");
    return at == std::string::npos ? -1.0 : std::stod(m_output.substr(at + 15));
  }
  // Bright pixels of a plan image: the sun patch. Centre column and row, and the row extent.
  struct Patch {
    int pixels = 0;
    double col = 0, row = 0;
    int firstRow = 1 << 30, lastRow = -1;
  };
  static Patch SunPatch(const QImage& image) {
    Patch p;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) > 200) {
          ++p.pixels;
          p.col += x;
          p.row += y;
          p.firstRow = std::min(p.firstRow, y);
          p.lastRow = std::max(p.lastRow, y);
        }
    if (p.pixels) p.col /= p.pixels, p.row /= p.pixels;
    return p;
  }

  fs::path m_dir;
  std::string m_output;
};

}  // namespace

TEST_F(LumivexRun, WritesTheFourImagesUnderTheRunsName) {
  const std::string bsdf = Glazing("double", 0.78);
  ASSERT_EQ(Run({"-c", "runlvx", bsdf, "angle", "42", "0", "+s", "SimpleRoom", "Low", "Fisheye",
                 "12_1_angle__42___0_+s_SimpleRoom_Low"}), 0) << m_output;
  for (const char* suffix : {".bmp", "_f.bmp", "_thumb.bmp", "_f_thumb.bmp"})
    EXPECT_TRUE(fs::is_regular_file(m_dir / "Results" / (std::string("12_1_angle__42___0_+s_SimpleRoom_Low") + suffix)))
        << suffix;
  const QImage standard = Load("12_1_angle__42___0_+s_SimpleRoom_Low.bmp");
  EXPECT_EQ(standard.width(), 120);
  const QImage thumb = Load("12_1_angle__42___0_+s_SimpleRoom_Low_thumb.bmp");
  EXPECT_LE(std::max(thumb.width(), thumb.height()), 64);
  // The false-colour image carries its legend to the right of the room.
  EXPECT_GT(Load("12_1_angle__42___0_+s_SimpleRoom_Low_f.bmp").width(), standard.width());
  // A date and time at a site works the same.
  ASSERT_EQ(Run({bsdf, "time", "6", "21", "12.50", "38", "122", "+s", "SimpleRoom", "Low", "Fisheye", "t"}), 0)
      << m_output;
  EXPECT_TRUE(fs::is_regular_file(m_dir / "Results" / "t.bmp"));
}

TEST_F(LumivexRun, OpaqueWindowGivesABlackRoom) {
  const std::string bsdf = Glazing("opaque", 0.0);
  for (const char* sky : {"+s", "-c", "+i"}) {
    ASSERT_EQ(Run({bsdf, "angle", "45", "10", sky, "SimpleRoom", "Low", "Fisheye", "black"}), 0) << m_output;
    const QImage image = Load("black.bmp");
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qGray(image.pixel(x, y)), 0) << sky << " " << x << "," << y;
  }
}

TEST_F(LumivexRun, DoublingTheTransmittanceDoublesTheMeanLuminance) {
  // Transmittances low enough that no pixel of the fixed exposure clips.
  const std::string thin = Glazing("thin", 0.15), twice = Glazing("twice", 0.30);
  const std::string thinner = Glazing("thinner", 0.03), twiceThinner = Glazing("twiceThinner", 0.06);
  for (const char* sky : {"-c", "-u", "-s"}) {
    const bool clear = std::string(sky) == "-s";
    ASSERT_EQ(Run({clear ? thinner : thin, "angle", "35", "20", sky, "SimpleRoom", "Low", "Fisheye", "a"}), 0) << m_output;
    const double reportedA = ReportedMeanLuminance();
    const double a = MeanLuminance(Load("a.bmp"));
    ASSERT_EQ(Run({clear ? twiceThinner : twice, "angle", "35", "20", sky, "SimpleRoom", "Low", "Fisheye", "b"}), 0) << m_output;
    const double reportedB = ReportedMeanLuminance();
    const double b = MeanLuminance(Load("b.bmp"));
    ASSERT_GT(a, 1.0) << sky;
    EXPECT_NEAR(b / a, 2.0, 0.02) << sky;
    EXPECT_NEAR(reportedB / reportedA, 2.0, 1e-6) << sky;
  }
}

TEST_F(LumivexRun, SunPatchMovesWithAzimuthAndLengthensAsTheSunSinks) {
  const std::string bsdf = Glazing("double", 0.78);
  const auto patch = [&](const char* alt, const char* az) {
    EXPECT_EQ(Run({bsdf, "angle", alt, az, "+s", "SimpleRoom", "Low", "Plan", "p"}), 0) << m_output;
    return SunPatch(Load("p.bmp"));
  };
  const Patch south = patch("40", "0"), east = patch("40", "30"), west = patch("40", "-30"), low = patch("25", "0");
  ASSERT_GT(south.pixels, 50);
  // Plan: 120 x 180 pixels for the 4 x 6 m floor, the window at the top, east on the left. The
  // sun's beam through the sill (0.9 m) and head (2.4 m) lands 0.9 / tan(alt) .. 2.4 / tan(alt)
  // metres into the room, centred on the window.
  const double pxPerM = 30.0;
  const double tan40 = std::tan(40 * 3.14159265358979323846 / 180);
  EXPECT_NEAR(south.firstRow, 0.9 / tan40 * pxPerM, 2.0);
  EXPECT_NEAR(south.lastRow, 2.4 / tan40 * pxPerM, 2.0);
  EXPECT_NEAR(south.col, 59.5, 1.0);
  // A sun in the east throws the patch west (to the right in the plan), and the reverse.
  EXPECT_GT(east.col, south.col + 10);
  EXPECT_LT(west.col, south.col - 10);
  EXPECT_NEAR(east.col - south.col, south.col - west.col, 1.0);
  // Lower sun: the patch lies deeper and is longer.
  EXPECT_GT(low.row, south.row);
  EXPECT_GT(low.lastRow - low.firstRow, (south.lastRow - south.firstRow) * 1.5);
  // No beam when the sun is behind the window wall.
  EXPECT_EQ(patch("40", "120").pixels, 0);
}

TEST_F(LumivexRun, OvercastSkyGivesALeftRightSymmetricImageOfASymmetricRoom) {
  const std::string bsdf = Glazing("double", 0.78);
  for (const char* view : {"Fisheye", "Plan"}) {
    ASSERT_EQ(Run({bsdf, "angle", "30", "45", "-c", "SimpleRoom", "Low", view, "s"}), 0) << m_output;
    for (const char* name : {"s.bmp", "s_f.bmp"}) {
      const QImage image = Load(name);
      const int w = std::string(name) == "s.bmp" ? image.width() : 120;  // the legend is not mirrored
      int worst = 0, wx = 0, wy = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < w / 2; ++x) {
          const QRgb l = image.pixel(x, y), r = image.pixel(w - 1 - x, y);
          const int d = std::max({std::abs(qRed(l) - qRed(r)), std::abs(qGreen(l) - qGreen(r)),
                                  std::abs(qBlue(l) - qBlue(r))});
          if (d > worst) worst = d, wx = x, wy = y;
        }
      EXPECT_LE(worst, 1) << view << " " << name << " at " << wx << "," << wy;
    }
  }
  // A clear sky with the sun to one side is not symmetric.
  ASSERT_EQ(Run({bsdf, "angle", "30", "45", "+s", "SimpleRoom", "Low", "Fisheye", "s"}), 0);
  const QImage image = Load("s.bmp");
  int differ = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width() / 2; ++x)
      differ += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(image.width() - 1 - x, y))) > 5;
  EXPECT_GT(differ, 100);
}

TEST_F(LumivexRun, BadInputIsRefusedWithAMessageAndNoImage) {
  const std::string bsdf = Glazing("double", 0.78);
  const fs::path broken = m_dir / "broken.xml";
  std::ofstream(broken) << "<WindowElement>";
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{}, "no BSDF"},
      {{bsdf, "angle", "42", "0", "+x", "SimpleRoom", "Low", "Fisheye", "i"}, "sky type"},
      {{bsdf, "angle", "forty", "0", "+s", "SimpleRoom", "Low", "Fisheye", "i"}, "altitude"},
      {{bsdf, "time", "13", "1", "12", "38", "122", "+s", "SimpleRoom", "Low", "Fisheye", "i"}, "month"},
      {{bsdf, "time", "6", "1", "12", "95", "122", "+s", "SimpleRoom", "Low", "Fisheye", "i"}, "latitude"},
      {{bsdf, "angle", "42", "0", "+s", "Cave", "Low", "Fisheye", "i"}, "room"},
      {{bsdf, "angle", "42", "0", "+s", "SimpleRoom", "Ultra", "Fisheye", "i"}, "detail"},
      {{bsdf, "angle", "42", "0", "+s", "SimpleRoom", "Low", "Orbit", "i"}, "view"},
      {{bsdf, "angle", "42", "0", "+s", "SimpleRoom", "Low", "Fisheye", "../i"}, "plain file name"},
      {{bsdf, "angle", "42", "0", "+s", "SimpleRoom", "Low", "Fisheye"}, "expected SKY"},
      {{(m_dir / "none.xml").string(), "angle", "42", "0", "+s", "SimpleRoom", "Low", "Fisheye", "i"}, "BSDF file"},
      {{broken.string(), "angle", "42", "0", "+s", "SimpleRoom", "Low", "Fisheye", "i"}, "BSDF file"},
      {{"-c", "missing.bat", bsdf, "angle", "42", "0", "+s", "SimpleRoom", "Low", "Fisheye", "i"}, "run script"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << c.says;
    EXPECT_NE(m_output.find(c.says), std::string::npos) << m_output;
  }
  EXPECT_FALSE(fs::exists(m_dir / "Results" / "i.bmp"));
  EXPECT_FALSE(fs::exists(m_dir / "i.bmp"));
}

TEST(LumivexSun, DeclinationEquationOfTimeAndPositionsAgreeWithPublishedValues) {
  using namespace lumivex;
  // Almanac values: declination +23.44 at the June solstice, -23.44 at the December one, 0 at
  // the March equinox; the equation of time -14.2 min about 11 February, +16.4 min about
  // 3 November, near 0 about 15 April and 13 June.
  EXPECT_NEAR(Declination(DayOfYear(6, 21)), 23.44, 0.5);
  EXPECT_NEAR(Declination(DayOfYear(12, 21)), -23.44, 0.5);
  EXPECT_NEAR(Declination(DayOfYear(3, 20)), 0.0, 0.5);
  EXPECT_NEAR(EquationOfTime(DayOfYear(2, 11)), -14.2, 0.6);
  EXPECT_NEAR(EquationOfTime(DayOfYear(11, 3)), 16.4, 0.6);
  EXPECT_NEAR(EquationOfTime(DayOfYear(4, 15)), 0.0, 0.6);
  EXPECT_NEAR(EquationOfTime(DayOfYear(6, 13)), 0.0, 0.6);
  // On a standard meridian at clock noon minus the equation of time the sun stands due south at
  // 90 - latitude + declination (40 N, 21 June: 73.5, the published noon altitude).
  const double noon = 12.0 - EquationOfTime(DayOfYear(6, 21)) / 60.0;
  SunPosition s = SunFromTime(6, 21, noon, 40, 75);
  EXPECT_NEAR(s.altitude, 73.5, 0.5);
  EXPECT_NEAR(s.azimuth, 0.0, 0.5);
  // 40 N, 21 June, 9 am solar time: 48.8 at 80.2 east of south (published table).
  s = SunFromTime(6, 21, noon - 3, 40, 75);
  EXPECT_NEAR(s.altitude, 48.8, 0.5);
  EXPECT_NEAR(s.azimuth, 80.2, 0.5);
  // West of the meridian the sun culminates later: 2 degrees are 8 minutes.
  s = SunFromTime(6, 21, noon + 8.0 / 60.0, 40, 77);
  EXPECT_NEAR(s.azimuth, 0.0, 0.5);
  // Southern hemisphere in June: the noon sun stands to the north.
  s = SunFromTime(6, 21, noon, -33.9, -150);
  EXPECT_NEAR(std::fabs(s.azimuth), 180.0, 0.5);
  EXPECT_NEAR(s.altitude, 90 - 33.9 - 23.44, 0.5);
}
