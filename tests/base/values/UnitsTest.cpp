/*
 * Checks the way numbers travel between stored values and what the user sees and types: conversion
 * by quantity code, truncation, range checks, formatting, labels and parsing. Many calls depend on
 * the global theUnitSystem, 0 for IP and 1 for SI, which the fixture saves and restores; the
 * ForSystem variants take the system as an argument. Refused input shows a message box and then
 * throws, so a scripted user interface records the texts. Formatting and parsing are also run
 * against each other, as what one writes the other must read.
 */
#include "base/Units.h"

#include <gtest/gtest.h>

#include "CommaLocale.h"

#include <locale.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "base/MessageRoutines.h"
#include "base/ScriptedUserInterface.h"

namespace {

// Runs each test with a known unit system and a scripted user interface.
class UnitsTest : public ::testing::Test {
 protected:
  // The tests switch the unit system freely, and it is global, so the value found at the start is
  // put back afterwards.
  void SetUp() override { saved_ = theUnitSystem; }
  void TearDown() override { theUnitSystem = saved_; }
  ScriptedUserInterface ui_;
  // Refers to ui_ and therefore comes after it, so that it is destroyed first.
  ScopedUserInterface scoped_{ui_};
  int saved_ = 1;
};

}  // namespace

TEST_F(UnitsTest, KnownPhysicalConversions) {
  struct Case {
    int quantity;
    // The tolerance applies to the IP value. A tolerance of 0 asks for exact equality, used for
    // the codes that must pass the value through untouched.
    double stored, ip, tol;
    const char* what;
  } cases[] = {
      {3, 1.0, 0.17611, 1e-5, "1 W/m2-K in Btu/h-ft2-F"},
      {24, 5.678263, 1.0, 1e-5, "U-factor, second code"},
      {6, 25.4, 1.0, 1e-8, "25.4 mm is one inch"},
      {7, 25.4, 1.0, 1e-8, "25.4 mm is one inch"},
      {29, 25.4, 1.0, 1e-8, "25.4 mm is one inch"},
      {1, 0.0, 32.0, 1e-12, "0 C is 32 F"},
      {1, 100.0, 212.0, 1e-12, "100 C is 212 F"},
      {1, -40.0, -40.0, 1e-12, "-40 C is -40 F"},
      {2, 273.15, 32.0, 1e-6, "273.15 K is 32 F"},
      {22, 10.0, 18.0, 1e-12, "a difference of 10 K is 18 F"},
      {20, 1.0, 10.7639, 1e-4, "1 m2 in ft2"},
      {28, 101.325, 14.696, 1e-3, "one atmosphere in psi"},
      {4, 1.0, 2.23694, 1e-5, "1 m/s in mph"},
      {10, 1000.0, 62.428, 1e-3, "water density in lb/ft3"},
      {5, 3.14159265358979, 180.0, 1e-5, "pi radians in degrees"},
      {8, 0.25, 25.0, 1e-12, "a fraction as percent"},
      {0, 12.5, 12.5, 0, "no conversion"},
      {31, 12.5, 12.5, 0, "codes above 30 never convert"},
      {253, 12.5, 12.5, 0, "the formatter's code"},
      {0x1003, 2.0, 2.0, 0, "enumerations never convert"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(StoredToIP(c.stored, c.quantity), c.ip, c.tol) << c.what;
    // The way back starts from a rounded IP figure, so the tolerance is widened tenfold and scaled
    // by the stored value: for 1000 kg/m3 it is 0.001 * 10 * 1000 = 10. The floor of 1e-9 covers
    // the rows with a tolerance of 0.
    EXPECT_NEAR(IPToStored(c.ip, c.quantity), c.stored, std::max(c.tol * 10, 1e-9) * std::max(1.0, std::fabs(c.stored)))
        << c.what;
  }
  // Thermal resistance is the reciprocal of conductance in both systems.
  EXPECT_NEAR(StoredToIP(1.0, 23) * StoredToIP(1.0, 3), 1.0, 1e-8);
}

TEST_F(UnitsTest, EveryCodeRoundTripsInBothSystems) {
  for (int system : {0, 1}) {
    theUnitSystem = system;
    // Runs past 30 to take in codes that have no conversion.
    for (int q = 0; q <= 32; ++q) {
      const double stored = 3.75;
      // Decimals of -1 switch the truncation off; with it the lost digits would spoil the way
      // back.
      const double shown = ToDisplayUnits(stored, q, -1);
      double back = 0;
      ASSERT_NO_THROW(back = FromDisplayUnits(shown, q, 0));
      // Code 2 converts back with 273.15 / 459.67, not the 273.14999 / 459.6699999999 it shows with.
      EXPECT_NEAR(back, stored, q == 2 ? 2e-5 : 1e-9) << "system " << system << " code " << q;
    }
  }
}

TEST_F(UnitsTest, ShownValuesAreTruncatedTowardZero) {
  // 1.239 becomes 123.9, is cut to 123 and comes back as 1.23. The result passes through single
  // precision, hence the expected value is a float widened to double.
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(1, 1.239, 0, 2), static_cast<double>(1.23f));
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(1, -1.239, 0, 2), static_cast<double>(-1.23f));
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(1, 7.99, 0, 0), 7.0);
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(1, 1.239, 0, -1), 1.239);
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(0, 20.0, 1, 0), 68.0);
  // The offset used for showing is 273.14999, so 293.15 K lands just above 20. Cutting to two
  // decimals in the next check then gives 20.0 and can't slip to 19.99.
  EXPECT_NEAR(ToDisplayUnitsForSystem(1, 293.15, 2, -1), 20.00001, 1e-9);
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(1, 293.15, 2, 2), 20.0);
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(0, 293.15, 2, -1), 1.8 * 293.15 - 459.6699999999);
  for (int system : {0, 1}) {
    theUnitSystem = system;
    EXPECT_DOUBLE_EQ(ToDisplayUnits(0.25, 8, 2), 25.0) << system;
  }
  // Values beyond the 32-bit range of the truncation are shown untruncated, not wrapped.
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(1, 5.0e7, 0, 2), 5.0e7);
  // Two decimals would scale this to -5e9, below the 32-bit limit of -2147483648.
  EXPECT_DOUBLE_EQ(ToDisplayUnitsForSystem(1, -5.0e7, 0, 2), -5.0e7);
}

TEST_F(UnitsTest, RangeChecksTestTheStoredValue) {
  theUnitSystem = 1;
  struct Case {
    int kind;
    // Quantity 0 converts nothing, so these are stored values. That is why kind 11 stops at 1.0
    // although its message says 100, and kind 24 at 20 although it says 2000: both messages speak
    // in percent.
    double accepted, refused;
    const char* message;
  } cases[] = {
      {1, 0.0, -0.001, "Please enter a number of 0 or greater"},
      {2, 0.001, 0.0, "Please enter a number greater than 0"},
      {3, 1.0, 1.001, "Please enter a number between 0 and 1"},
      {5, 800.0, 800.5, "The temperature you entered is too high"},
      {5, -273.0, -273.15, "Please enter a temperature above absolute zero (-273.15 C, -459.67 F)"},
      {5, -273.0, -500.0, "Please enter a temperature above absolute zero (-273.15 C, -459.67 F)"},
      {10, 180.0, 180.5, "Please enter a tilt between 0 and 180"},
      {10, 0.0, -0.5, "Please enter a tilt between 0 and 180"},
      {11, 1.0, 1.01, "Please enter a number between 0 and 100"},
      {19, -90.0, -90.5, "Please enter a tilt between -90 and 90"},
      {20, 180.0, 181.0, "Please enter a tilt between 0 and 180"},
      {21, 1.001, 1.0, "Please enter a number greater than 1"},
      {22, 90.0, 90.5, "Please enter a latitude between -90 and 90"},
      {23, 360.0, 360.5, "Please enter a number between 0 and 360"},
      {24, 20.0, 20.01, "Please enter a number between 0 and 2000"},
  };
  for (const Case& c : cases) {
    // Cleared before the accepted value is tried as well, so the single message expected below
    // also shows that the accepted value raised none.
    ui_.calls.clear();
    EXPECT_DOUBLE_EQ(FromDisplayUnits(c.accepted, 0, c.kind), c.accepted) << "kind " << c.kind;
    EXPECT_THROW(FromDisplayUnits(c.refused, 0, c.kind), CUserException) << "kind " << c.kind;
    ASSERT_EQ(ui_.CallsOf("MessageBox").size(), 1u) << "kind " << c.kind;
    EXPECT_EQ(ui_.CallsOf("MessageBox")[0].text, c.message);
  }
  // These kinds carry no range check, so even a value far below zero passes.
  for (int kind : {0, 4, 6, 7, 8, 9, 12, 18}) EXPECT_NO_THROW(FromDisplayUnits(-1e9, 0, kind)) << kind;
}

TEST_F(UnitsTest, PercentFieldsAndTheToleranceOfTheOptionsPage) {
  theUnitSystem = 1;
  // 25 typed as a percentage is stored as 0.25; 150 becomes 1.5 and goes past the limit of 1.
  EXPECT_DOUBLE_EQ(FromDisplayUnits(25, 8, 11), 0.25);
  EXPECT_THROW(FromDisplayUnits(150, 8, 11), CUserException);
  EXPECT_EQ(ui_.CallsOf("MessageBox").back().text, "Please enter a number between 0 and 100");
  EXPECT_DOUBLE_EQ(FromDisplayUnits(2000, 8, 24), 20.0);
  EXPECT_THROW(FromDisplayUnits(2001, 8, 24), CUserException);
  EXPECT_EQ(ui_.CallsOf("MessageBox").back().text, "Please enter a number between 0 and 2000");
  // IP temperatures are checked after conversion: 1472 F is 800 C, 1473 F is above.
  theUnitSystem = 0;
  // (1472 - 32) / 1.8 = 800, right on the limit and accepted; 1473 gives about 800.56.
  EXPECT_NEAR(FromDisplayUnits(1472, 1, 5), 800.0, 1e-9);
  EXPECT_THROW(FromDisplayUnits(1473, 1, 5), CUserException);
}

TEST_F(UnitsTest, RangeMessagesAreShownEvenWhileCollecting) {
  // Other messages are held back from here on, but a refused entry must reach the user at once, so
  // it shows up as a box and not in the collected text.
  BeginCollectingMessages();
  EXPECT_THROW(FromDisplayUnits(-1, 0, 1), CUserException);
  EXPECT_EQ(ui_.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(GetCollectedMessages(), "");
  ClearCollectedMessages();
  ShowCollectedMessages();
}

TEST_F(UnitsTest, FormatValue) {
  struct Case {
    int system;
    double x;
    // Negative decimals let the leading 0 go when the width is too small: 0.5 in 3 places is .50.
    // A width also cuts decimals, as 12345.678 in 6 places becomes 12346 with a blank in front,
    // and a number whose integer part doesn't fit turns into stars. A negative width aligns to the
    // left, and code 253 shows -3 as N/A.
    int decimals, quantity, width;
    const char* text;
  } cases[] = {
      {1, std::numeric_limits<double>::quiet_NaN(), 2, 0, 0, "Error"},
      {1, std::numeric_limits<double>::infinity(), 2, 3, 8, "Error"},
      {1, -0.001, 2, 0, 0, "0.00"},
      {1, 12345.678, 2, 0, 6, " 12346"},
      {1, 0.5, -2, 0, 3, ".50"},
      {1, -0.5, -2, 0, 4, "-0.5"},
      {1, -0.5, -2, 0, 3, "-.5"},
      {1, 1.239, 2, 0, 0, "1.24"},  // nearest, unlike the truncated shown value
      {1, -3.0, 2, 253, 0, "N/A"},
      {1, 3.0, 1, 253, 0, "3.0"},
      {0, 20.0, 1, 1, 0, "68.0"},
      {1, 0.25, 1, 8, 0, "25.0"},
      {1, 123456789.0, 0, 0, 4, "****"},
      {1, 12.5, 2, 0, -7, "12.50  "},
      {1, 2.5, 3, 0, 4, "2.50"},  // the width leaves room for 2 decimals
      // zero never carries a minus sign, and keeps its leading 0
      {1, -0.0, 3, 0, 0, "0.000"},
      {1, -0.0, 0, 0, 0, "0"},
      {0, -1e-300, 3, 3, 0, "0.000"},
      {1, -0.0, -2, 0, 3, "0.0"},
      {1, 0.0, -2, 0, 3, "0.0"},
      {1, -0.0004, -2, 0, 3, "  0"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(FormatValueForSystem(c.system, c.x, c.decimals, c.quantity, c.width), c.text)
        << c.x << " d" << c.decimals << " q" << c.quantity << " w" << c.width;
  theUnitSystem = 0;
  EXPECT_STREQ(FormatValue(1.0, 3, 3, 0), "0.176");
  // whatever the formatter writes, the parser reads
  for (double x : {-0.0, 0.0, -1e-9, 1e-9, -0.0004, 0.5, -7.25})
    for (int system : {0, 1})
      for (int quantity : {0, 1, 3, 8})
        for (int decimals : {-3, -1, 0, 2, 5})
          for (int width : {0, 3, 5}) {
            // Copied into a string at once, as it is searched and parsed below.
            const std::string shown = FormatValueForSystem(system, x, decimals, quantity, width);
            // Stars mean that the number didn't fit, so there is nothing to read back.
            if (shown.find('*') != std::string::npos) continue;
            // Starts at 1 so that a parse which writes nothing isn't taken for a zero.
            double back = 1;
            // ParseNumber refuses zeros written as .0 or -0, which is why the formatter has to
            // keep the leading 0 of a zero and drop its sign.
            EXPECT_TRUE(ParseNumber(shown.c_str(), &back)) << "'" << shown << "' of " << x;
            // A small negative value may round to zero; once it does, the minus sign has to go.
            EXPECT_FALSE(shown.find('-') != std::string::npos && back == 0) << "'" << shown << "'";
          }
}


// Gas properties span eight orders of magnitude: with significant digits a viscosity keeps its
// digits and a specific heat shows none past what its single-precision value holds, in both
// unit systems, and a value that rounds up to the next power of ten keeps the count.
TEST_F(UnitsTest, SignificantDigitsOfGasProperties) {
  struct Case {
    // The digits are counted on the converted value. 1.7224e-5 with 6 digits needs 5 + 5 = 10
    // decimals and 1006.1 needs 2, but the latter is about 0.24 in IP units and then needs 6.
    // 9.9999996 rounds up to 10, so it gets 4 decimals instead of 5.
    int system;
    float stored;
    int quantity, digits;
    const char* shown;
  };
  const Case cases[] = {
      {1, 1.7224e-5f, 16, 6, "0.0000172240"},  // air viscosity, kg/m-s
      {1, 2.2843e-5f, 16, 4, "0.00002284"},
      {1, 7.6698536e-6f, 16, 6, "0.00000766985"},  // a heavy gas: 11 decimals
      {1, 1006.103271f, 25, 6, "1006.10"},      // air specific heat, J/kg-K
      {1, 521.9285f, 25, 6, "521.929"},
      {1, 1.2920f, 10, 6, "1.29200"},           // density, kg/m3
      {1, 0.024070f, 12, 6, "0.0240700"},       // conductivity, W/m-K
      {1, 9.9999996f, 0, 6, "10.0000"},
      {1, 123456.7f, 0, 6, "123457"},
      {1, 1.0e9f, 0, 6, "1000000000"},          // more integer digits than asked: no decimals
      {1, 0.0f, 16, 6, "0.00000"},
      {1, -1.7224e-5f, 16, 6, "-0.0000172240"},
      {0, 1006.1f, 25, 6, "0.240303"},          // Btu/lb-F
      {0, 1.7224e-5f, 16, 6, "0.0000115740"},   // lb/ft-s
      {0, 20.0f, 1, 4, "68.00"},                // degrees F from C
  };
  for (const Case& c : cases) {
    theUnitSystem = c.system;
    const int decimals = DecimalsForSignificantDigits(c.stored, c.quantity, c.digits);
    EXPECT_EQ(std::string(FormatValue(c.stored, decimals, c.quantity, 0)), c.shown)
        << c.stored << " quantity " << c.quantity << " in system " << c.system;
  }
  // Without a magnitude to go by, the answer is the number of digits less one.
  EXPECT_EQ(DecimalsForSignificantDigits(std::numeric_limits<double>::quiet_NaN(), 0, 6), 5);
  // Six digits of 1e-30 would take 35 decimals, so the cap applies.
  EXPECT_EQ(DecimalsForSignificantDigits(1e-30, 0, 6), 15);  // at most 15 decimals
}

// The GUI runs in the user's locale; shown texts and the settings written through the
// formatter must still carry a decimal point, or ParseNumber and the settings store misread
// them (0,70000 would come back as 0).
TEST_F(UnitsTest, FormatValueUsesThePointInEveryLocale) {
  // A null locale means that the system can't provide one, and the test is then skipped rather
  // than failed.
  locale_t comma = testing_support::CommaLocale();
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  // uselocale switches the calling thread alone and returns the locale to go back to.
  const locale_t previous = uselocale(comma);
  char probe[16];
  // Plain snprintf follows the locale, so the probe proves that the comma was really in force
  // while the texts below were made.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  const std::string shown = FormatValueForSystem(1, 0.7, 5, 0, 0);
  const std::string wide = FormatValueForSystem(1, 1000.0, 4, 0, 0);
  // The old locale returns before any assertion, so an early exit can't leave the comma behind,
  // and before freelocale, because a locale still in use must not be freed.
  uselocale(previous);
  freelocale(comma);
  ASSERT_STREQ(probe, "0,5") << "the locale does not use a decimal comma";
  EXPECT_EQ(shown, "0.70000");
  EXPECT_EQ(wide, "1000.0000");
  double back = 0;
  EXPECT_TRUE(ParseNumber(shown.c_str(), &back));
  // Five decimals don't hold 0.7 to double precision in general, so the comparison is made in
  // single precision.
  EXPECT_FLOAT_EQ(static_cast<float>(back), 0.7f);
}

// An angle keeps its degrees in both systems, shown and read back unconverted, with "°".
TEST_F(UnitsTest, AnglesAreDegreesWithTheirSignInBothSystems) {
  for (int system : {0, 1}) {
    SCOPED_TRACE(system);
    theUnitSystem = system;
    EXPECT_STREQ(GetUnitLabelForSystem(kQuantityDegrees, system), "\u00b0");
    EXPECT_STREQ(GetUnitLabel(kQuantityDegrees), "\u00b0");
    // 37.5 has an exact binary form and fits one decimal, so plain equality works after the
    // truncation. Code 5, in contrast, turns radians into degrees.
    EXPECT_EQ(ToDisplayUnits(37.5, kQuantityDegrees, 1), 37.5);
    EXPECT_EQ(FromDisplayUnits(37.5, kQuantityDegrees, 10), 37.5);
    EXPECT_STREQ(FormatValue(90.0, 0, kQuantityDegrees, 0), "90");
  }
}

TEST_F(UnitsTest, LabelsAndEnumerationTexts) {
  EXPECT_STREQ(GetUnitLabelForSystem(3, 0), "Btu/h-ft2-F");
  EXPECT_STREQ(GetUnitLabelForSystem(3, 1), "W/m2-K");
  EXPECT_STREQ(GetUnitLabelForSystem(7, 0), "\"");
  EXPECT_STREQ(GetUnitLabelForSystem(30, 0), "");
  theUnitSystem = 1;
  // Enumeration codes and codes outside the table have no unit, and asking for one is not an
  // error.
  EXPECT_STREQ(GetUnitLabel(0x1005), "");
  EXPECT_STREQ(GetUnitLabel(40), "");
  EXPECT_STREQ(GetUnitLabel(-1), "");
  // The label is padded to the length of the longer of its two system labels, and an odd blank
  // goes to the right: W/m2-K is 5 shorter than Btu/h-ft2-F, so it gets 2 blanks on the left and 3
  // on the right.
  EXPECT_EQ(GetUnitLabelCentred(6), "mm ");         // against "in.": 0 left, 1 right
  EXPECT_EQ(GetUnitLabelCentred(3), "  W/m2-K   ");  // against "Btu/h-ft2-F"
  theUnitSystem = 0;
  EXPECT_EQ(GetUnitLabelCentred(6), "in.");

  // The code picks the list and the value the entry. Values beyond a list or in a gap, such as 2
  // in 0x1004, and unknown codes give Undefined!. For most lists here -1 is N/A, but 0x1006 is a
  // yes flag, where -1 counts as set like 5.
  struct Case {
    int value, code;
    const char* text;
  } cases[] = {
      {-1, 0x1003, "N/A"},          {7, 0x1003, "Undefined!"},      {6, 0x1003, "Vertical Meeting Rail"},
      {2, 0x1001, "Kalde"},         {5, 0x1001, "VRN"},             {6, 0x1002, "Class6"},
      {3, 0x1004, "Horizontal Divider"}, {2, 0x1004, "Undefined!"}, {7, 0x1005, "Kalde File"},
      {0, 0x1006, ""},              {5, 0x1006, "Y"},               {-1, 0x1006, "Y"},
      {0, 0x1007, "Undefined!"},    {-1, 0x1001, "N/A"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetEnumText(c.value, c.code), c.text) << c.value << " " << c.code;
}

TEST_F(UnitsTest, ParseNumber) {
  struct Case {
    const char* text;
    bool ok;
    // A refused text can still deliver the number it starts with: 3x gives 3 and 1,5 gives 1. So
    // callers have to look at the result before they use the value.
    double value;
  } cases[] = {
      {" 0 ", true, 0},       {"0", true, 0},          {"1e3", true, 1000},     {"-2.5\t", true, -2.5},
      {"\t 7.25", true, 7.25}, {"", false, 0},          {"   ", false, 0},       {"abc", false, 0},
      {".0", false, 0},       {"+0", false, 0},        {"-0", false, 0},        {"1 2", false, 1},
      {"3x", false, 3},       {"nan", false, 0},       {"inf", false, 0},       {"1e999", false, 0},
      {"1,5", false, 1},
  };
  for (const Case& c : cases) {
    // Preset to a value that no row expects, which shows that the parser writes its output even
    // when it refuses the text.
    double v = -99;
    EXPECT_EQ(ParseNumber(c.text, &v), c.ok) << "'" << c.text << "'";
    const std::string text = c.text;
    // For these three the table's 0 is just a filler, so the value isn't compared.
    if (text != "nan" && text != "inf" && text != "1e999") {
      EXPECT_DOUBLE_EQ(v, c.value) << "'" << c.text << "'";
    }
  }
  int error = -1;
  EXPECT_DOUBLE_EQ(StringToDouble("2.5", &error), 2.5);
  EXPECT_EQ(error, 0);
  // A real zero and unreadable text both return 0.0; the error flag, 0 or 1, is what tells them
  // apart.
  EXPECT_DOUBLE_EQ(StringToDouble("0.0", &error), 0.0);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(StringToDouble("abc", &error), 0.0);
  EXPECT_EQ(error, 1);
}
