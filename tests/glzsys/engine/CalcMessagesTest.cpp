/*
 * Checks the calculation engine's message texts by exact comparison, first through
 * GetCalcMessageText, which builds a text from a code and a parameter record, then through
 * ShowCalcMessage, which puts it in a message box. Three outcomes are kept apart: a real text, an
 * intentionally empty text, and the fallback for unknown codes. The display path takes its
 * parameters from shared state that has to be filled before the call.
 */
#include "glzsys/engine/CalcMessages.h"

#include <gtest/gtest.h>

#include "base/Preferences.h"
#include "base/ScriptedUserInterface.h"

namespace {

const char* const kUnknown = "Internal error: Unknown message code";

// The defaults let a case name just the values its message prints; the order is text, integer,
// value, window, glazing system.
F4MessageParameters Params(std::string text = "", int n = 0, float value = 0.0f, int window = 0, int glzsys = 0) {
  F4MessageParameters p;
  p.Text = std::move(text);
  p.Integer = n;
  p.Value = value;
  p.WindowID = window;
  p.GlzSysID = glzsys;
  return p;
}

}  // namespace

TEST(CalcMessages, EveryCodeHasItsText) {
  const int codes[] = {31,  32,  33,  34,  35,  36,  38,  41,  43,  45,  46,  47,  48,  49,  50,  51,  52,  53,
                       54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  68,  69,  70,  71,  72,
                       73,  74,  75,  76,  77,  78,  79,  80,  81,  83,  84,  85,  87,  88,  91,  93,  95,  96,
                       97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 115,
                       116, 117, 119, 120, 121, 122, 123, 124, 125, 127, 128, 129, 130, 131, 132, 133, 134, 135,
                       136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153,
                       154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 167, 168, 169, 170, 171, 172,
                       173, 174, 175, 904};
  for (int code : codes) {
    // Each parameter gets a non-empty, non-zero value, so a text that depends on them has
    // something to print.
    const std::string text = GetCalcMessageText(code, Params("f.dat", 7, 1.5f, 3, 4));
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_NE(text, kUnknown) << code;
  }
  // 176 and 999 are known codes with an empty text, so they must not give the fallback.
  EXPECT_EQ(GetCalcMessageText(176, Params()), "");
  EXPECT_EQ(GetCalcMessageText(999, Params()), "");
}

TEST(CalcMessages, UnknownCodesFallBack) {
  // 37, 42, 114 and 166 are holes inside the numbered range; the other values lie outside it.
  for (int code : {0, 37, 42, 114, 166, 1000, -5}) EXPECT_EQ(GetCalcMessageText(code, Params()), kUnknown) << code;
}

TEST(CalcMessages, Formatting) {
  struct Case {
    int code;
    F4MessageParameters p;
    std::string expected;
  };
  // Spacing counts: the padding in "Record   5" and the trailing blanks are part of the expected
  // text. Code 59 drops "for Layer" when the integer is 0, and code 77 prints 0.5 as 0.500.
  const Case cases[] = {
      {31, Params(), "Value must be >= 0"},
      {38, Params(), "Value must be between 0 and 10"},
      {43, Params("", 12), "Cannot find record 12   "},
      {46, Params("", 5), "Record   5 already exists in the Library."},
      {52, Params("", 2), "Gas mix fractions do not add up to 100% for Gap2    "},
      {53, Params("", 1), "Record 1 is protected"},
      {87, Params("", 40), "Records 40 and below are protected"},
      {59, Params("", 0), "The sum of glass Tsol and Rsol must be <= 1.0 "},
      {59, Params("", 3), "The sum of glass Tsol and Rsol must be <= 1.0 for Layer 3"},
      {61, Params("", 2), "The sum of glass Tir and Emis must be <= 1.0 for Layer 2"},
      {66, Params("a.txt"), "Cannot open file 'a.txt'"},
      {70, Params(), "Too many angles in spectral data file.  Maximum is 20"},
      {71, Params("w.dat", 2000), "Too many wavelengths specified in data file 'w.dat'. Maximum is 2000 "},
      {72, Params(), "Too many terms in polynominal in spectral data file.  Maximum is 6    "},
      {77, Params("s.dat", 0, 0.5f), "Wavelength data out of order or < 0 in 's.dat' near 0.500     "},
      {80, Params("s.dat"), "Spectral data must cover range 0.35 to 25 microns in file 's.dat'"},
      {117, Params(), "Maximum number of windows in a Combination is 10"},
      {129, Params("", 8, 0, 0, 6), "Glazing System 6 Ucenter out of range (25.0%) for FRAME 8"},
      {139, Params("", 0, 0, 17), "Window 17: Entire frame must be of the same generic type for a DOE-2 data file"},
      {163, Params("", 9), "Glass record 9 has undefined data. Go to Glass Library to edit."},
      {904, Params("x"), "Internal Program Error x"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetCalcMessageText(c.code, c.p), c.expected) << c.code;
}

TEST(CalcMessages, TextIsCutToTheBuffer) {
  const std::string text = GetCalcMessageText(66, Params(std::string(400, 'a')));
  // The opening "Cannot open file '" takes 18 characters, so 237 of the 400 letters fit and the
  // closing quote is lost.
  EXPECT_EQ(text.size(), 255u);
  // Characters, not bytes: a cut never splits a character.
  const std::string wide = GetCalcMessageText(66, Params(std::string(300, 'x') + "\xC3\xA9"));
  EXPECT_EQ(wide.size(), 255u);
}

TEST(CalcMessages, ShownThroughTheMessageRoutine) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  // ShowCalcMessage receives the code alone, so the record number 4 has to be stored here first.
  CalcMessageParameters() = Params("", 4);
  ShowCalcMessage(55);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Cannot find Glass record 4  ");
}
