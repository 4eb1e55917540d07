#pragma once
// The last check of a whole-window result before it is written back as current: the areas of
// the window's stored rows tile its projected area, and its U-factor and visible transmittance
// are the area weighting of those rows. A result that fails is never stored as a success.
#include <string>
#include <vector>

struct WindowResultTerms {
  double width = 0.0, height = 0.0;  // mm
  // Every zone the window is made of (frame sections, their edges of glass, dividers, divider
  // edges and centres of glass): its area (mm2) and its stored U-factor (W/m2-K).
  struct Zone {
    const char* what;
    double area, u;
  };
  std::vector<Zone> zones;
  // The part of the window the sun reaches the room through (centre, edges and divider edges
  // of each lite) with that lite's centre values.
  struct Vision {
    double area, tvis, shgc;
  };
  std::vector<Vision> vision;
};

struct WindowResultValues {
  double u = 0.0, shgc = 0.0, tvis = 0.0;
};

// "" when the result is the weighting of its rows; otherwise a message naming the record and
// the check that failed.
std::string CheckWindowResults(const std::string& record, const WindowResultTerms& terms,
                               const WindowResultValues& result);

// "" when every value is a finite number, the SHGC is at most 1 and the visible transmittance
// lies between 0 and 1; otherwise a message naming the record and the value out of range. A
// window lets in no more of the sun's heat or light than falls on it.
std::string CheckWindowResultRange(const std::string& record, double uWinter, double uSummer, double shgc,
                                   double tvis);
