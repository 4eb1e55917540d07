/*
 * Exercises the call into the thermal solver and the handling of its result codes. KelvorArgs
 * carries both inputs and outputs: a successful KelvorCallArgs writes results back into it, and a
 * failed one returns the code and leaves them alone. ClassifyKelvorCode sorts a code into a range,
 * and KelvorResultMessage turns the code and other fields of the same struct into the user's text.
 * Debug names are converted to UTF-8 on the way to the solver.
 */
#include "glzsys/engine/KelvorCallArgs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A single 3 mm pane between -18 and 21 degrees C, given in kelvins and metres. It is complete
// enough to solve, so a test can spoil one field and know the cause of the failure.
KelvorArgs Single() {
  KelvorArgs a;
  a.numlay = 1;
  a.ot = 255.15f;
  a.it = 294.15f;
  a.trmin = 294.15f;
  a.tsky = 255.15f;
  a.wspeed = 5.5f;
  a.glassThickness[0] = 0.003f;
  a.scon[0] = 1.0f;
  a.emis[0] = a.emis[1] = 0.84f;
  a.pressure.fill(101325.0);
  // With one layer there are no gaps, so environment 0 is outside and environment 1 is inside;
  // both hold gas number 1 alone.
  for (int env : {0, 1}) {
    a.iprop[0][static_cast<std::size_t>(env)] = 1;
    a.gasFracs[0][static_cast<std::size_t>(env)] = 1.0;
    a.nMix[static_cast<std::size_t>(env)] = 1;
  }
  // The first index picks the A or B coefficient and the second picks the gas; the values are
  // those of the fixture's air.
  a.gcon[0][0] = 2.873e-3;
  a.gcon[1][0] = 7.76e-5;
  a.gvis[0][0] = 3.723e-6;
  a.gvis[1][0] = 4.94e-8;
  a.gcp[0][0] = 1002.737;
  a.gcp[1][0] = 1.2324e-2;
  a.molWeight[0] = 28.97;
  a.gamma[0] = 1.4;
  a.layerFlags.fill(1);
  return a;
}

}  // namespace

TEST(KelvorCallArgs, ResultsComeBackInSinglePrecision) {
  KelvorArgs a = Single();
  ASSERT_EQ(KelvorCallArgs(a), 0);
  EXPECT_NEAR(a.uval, 5.9f, 0.18f);
  // The outdoor film coefficient is the sum of its convective and radiative parts, up to
  // single-precision rounding.
  EXPECT_NEAR(a.hout, a.hcon_out + a.hrad_out, 1e-4);
  // Surface 0 faces the cold outdoors and surface 1 the warm room, so the temperature must rise
  // between them.
  EXPECT_GT(a.thets[1], a.thets[0]);
  EXPECT_GT(a.keff, 0.0f);
  // A repeated solve from the kept surface values gives the same answer.
  const float u = a.uval;
  // The same struct is passed again on purpose, because the first solve left its surface values in
  // it.
  ASSERT_EQ(KelvorCallArgs(a), 0);
  EXPECT_NEAR(a.uval, u, 1e-5);
}

TEST(KelvorCallArgs, ErrorsLeaveTheOutputsAsTheyWere) {
  KelvorArgs a = Single();
  // 123 is a marker no solve of this pane would give; a zero glass thickness then makes the call
  // fail with code 21.
  a.uval = 123.0f;
  a.glassThickness[0] = 0.0f;
  EXPECT_EQ(KelvorCallArgs(a), 21);
  EXPECT_EQ(a.uval, 123.0f);
}

// Every code's message: the prefix, the heading of its range and its text.
TEST(KelvorCallArgs, EveryResultCodeIsShownWithItsText) {
  // Ends with a space because each warning's own text is appended directly.
  const std::string warn =
      "Calculation Warning: Calculation is complete and while results are probably correct, some parameters are "
      "outside the range of the equations prescribed by ISO 15099, which is the basis for this computer program. ";
  struct Row {
    int code;
    KelvorCodeRange range;
    std::string text;
  };
  // The pairs 1000 and 1001, and 2000 and 2001, sit on either side of a range change. Codes 1000,
  // 2000 and 2002 have no text of their own and show the number within the heading of their range.
  const Row rows[] = {
      {1, KelvorCodeRange::kError, "Calculation Error: Unknown sky radiation model"},
      {2, KelvorCodeRange::kError, "Calculation Error: Non Convergence (see reference manual)"},
      {9, KelvorCodeRange::kError,
       "Calculation Error: Outdoor film coefficient does not seem to be physically based.  Most likely this is "
       "caused by using the ISO thermal model with CEN boundary conditions; Go to File/Preferences and set the "
       "thermal model to EN 673."},
      {28, KelvorCodeRange::kError, "Calculation Error: Unknown Standard: 5"},
      {29, KelvorCodeRange::kError, "Calculation Error: Unknown thermal model: 7"},
      {30, KelvorCodeRange::kError, "Calculation Error: Convection scaling factor is out of range (< 0.0 or > 1.0): 1"},
      {39, KelvorCodeRange::kError,
       "Calculation Error: Boundary conditions for EN673 can be combined hout for outdoor and either convective "
       "(hcin) or combined (hin) for indoors.  Others are not currently supported. "},
      {42, KelvorCodeRange::kError,
       "Calculation Error: You cannot calculate deflection for an IGU containing shading devices."},
      {1000, KelvorCodeRange::kError, "Calculation Error: Unknown error (1000) in kelvor"},
      {1001, KelvorCodeRange::kWarning,
       warn + "Rayleigh number is out of range in nusselt number calculations for gaps (angle between 0 and 60 "
              "degrees)"},
      {1005, KelvorCodeRange::kWarning,
       warn + "Aspect Ratio of the glazing system gap is out of range in Nusselt number calculations (angle "
              "between 60 and 90 degrees), so calculated values are a result of extrapolation. The affected "
              "values are U-factor and temperatures and, to a lesser extent, SHGC."},
      {1007, KelvorCodeRange::kWarning, warn + "the solver's own words"},
      {1011, KelvorCodeRange::kWarning, warn + "the solver's own words"},
      {1012, KelvorCodeRange::kWarning, warn + "the solver's own words"},
      {2000, KelvorCodeRange::kWarning, warn + "Unknown error (2000) in kelvor"},
      {2001, KelvorCodeRange::kIncomplete, "Calculation Incomplete: Glazing system panes collapsed."},
      {2002, KelvorCodeRange::kIncomplete, "Calculation Incomplete: Unknown error (2002) in kelvor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    KelvorArgs a;
    a.errcode = row.code;
    // The 5 and 7 reappear at the end of the texts for codes 28 and 29.
    a.standard = 5;
    a.thermalModel = 7;
    a.glzSysId = 12;
    a.windowId = 3;
    a.message = "the solver's own words";
    EXPECT_EQ(ClassifyKelvorCode(row.code), row.range);
    // The window number is set here too, but with false it must stay out of the prefix.
    EXPECT_EQ(KelvorResultMessage(a, false), "Glazing System 12. " + row.text);
    EXPECT_EQ(KelvorResultMessage(a, true), "Window 3, Glazing System 12. " + row.text);
  }
  // Zero and negative codes both count as success.
  EXPECT_EQ(ClassifyKelvorCode(0), KelvorCodeRange::kSuccess);
  EXPECT_EQ(ClassifyKelvorCode(-4), KelvorCodeRange::kSuccess);
  // A code whose text is the solver's message, with an empty message, still says something.
  for (const std::int32_t code : {1007, 1011, 1012}) {
    KelvorArgs a;
    a.errcode = code;
    a.glzSysId = 12;
    EXPECT_EQ(KelvorResultMessage(a, false),
              "Glazing System 12. " + warn + "Unknown error (" + std::to_string(code) + ") in kelvor");
  }
}

// Long debug names pass whole and as UTF-8; nothing is written past a buffer.
TEST(KelvorCallArgs, DebugNamesAreUtf8OfAnyLength) {
  EXPECT_EQ(NarrowForSolver(u"7_Gr\u00fcn\u00e9"), "7_Gr\xc3\xbcn\xc3\xa9");
  // This character is a surrogate pair in UTF-16, and the two units must join into one four-byte
  // sequence.
  EXPECT_EQ(NarrowForSolver(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // A lone surrogate has no UTF-8 form, so it becomes the replacement character U+FFFD.
  EXPECT_EQ(NarrowForSolver(std::u16string(1, static_cast<char16_t>(0xD800))), "\xEF\xBF\xBD");
  KelvorArgs a = Single();
  // The pane itself is valid, so a result of 0 shows that the long names do not disturb the solve.
  a.debugFileName = std::u16string(5000, u'x');
  a.debugFolder = std::u16string(5000, u'y');
  EXPECT_EQ(KelvorCallArgs(a), 0);
}
