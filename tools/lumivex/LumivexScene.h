#pragma once
// The stand-in daylighting engine: a box room lit through a window in its south wall. The sky
// is a CIE standard general sky (clear, intermediate, overcast or uniform) with or without the
// sun; the light enters through the window's visible front transmittance matrix (Klems basis,
// read from the system's BSDF XML file); the room's surfaces are diffuse. The straight-through
// part of the sun's beam is traced as a sharp beam through the opening, the rest of the sun and
// the sky leave the window with the luminance the matrix gives each outgoing direction, and
// the interreflected light is spread evenly (split flux).
#include <string>
#include <vector>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

namespace lumivex {

// The sun's place for a day of the year, a clock time and a site.
struct SunPosition {
  double altitude = 0;  // degrees above the horizon
  double azimuth = 0;   // degrees from south, positive toward east
};
// Declination (degrees) and equation of time (minutes) of day n of the year (1 = 1 January).
double Declination(int dayOfYear);
double EquationOfTime(int dayOfYear);
int DayOfYear(int month, int day);
// hour: local standard time; longitude: degrees, positive west (the standard meridian is the
// nearest multiple of 15 degrees).
SunPosition SunFromTime(int month, int day, double hour, double latitude, double longitude);

enum class Sky { Clear, Intermediate, Overcast, Uniform };

struct Request {
  std::string script;     // the engine's run script named by "-c" (checked to exist), or empty
  std::string bsdfPath;
  bool byTime = false;
  double altitude = 0, azimuth = 0;  // "angle" mode
  int month = 1, day = 1;            // "time" mode
  double hour = 12, latitude = 0, longitude = 0;
  std::string skyType;               // "+s", "-s", "-c", "+i", "-i", "-u"
  std::string room, detail, view, imageName;
};
// Reads the command line (argv[1..]): [-c SCRIPT] BSDF (angle ALT AZ | time M D H LAT LON)
// SKY ROOM DETAIL VIEW IMAGE. Returns "" or what is wrong.
std::string ParseArguments(const std::vector<std::string>& args, Request& out);

struct Room {
  double width = 4.0, depth = 6.0, height = 3.0;           // m; x -w/2..w/2, y 0..d, z 0..h
  double windowWidth = 2.0, windowHeight = 1.5, sill = 0.9;  // centred in the wall y = 0
  double floorReflectance = 0.2, wallReflectance = 0.5, ceilingReflectance = 0.7;
};
// The rooms the engine knows; false for another name.
bool LookUpRoom(const std::string& name, Room& room);

// Visible optical data of the glazing: the basis and the front transmittance, [outgoing][incident].
struct Glazing {
  AngleBasis basis;
  DenseMatrix tf;
};
// Reads the "Visible" "Transmission Front" block of a BSDF XML file. "" or what is wrong.
std::string ReadGlazing(const std::string& path, Glazing& out);

struct Image {
  int width = 0, height = 0;
  std::vector<double> luminance;    // cd/m2, row by row from the top; -1 outside the view
  std::vector<double> illuminance;  // lx on the surface seen; -1 for the window and outside
};

struct Scene {
  Room room;
  Glazing glazing;
  Sky sky = Sky::Overcast;
  bool withSun = false;
  SunPosition sun;
  int imageSize = 120;     // pixels across
  int windowSamples = 10;  // across the window's width
  std::string view = "Fisheye";
};
// The calculation detail: image size and window sampling. False for an unknown name.
bool ApplyDetail(const std::string& detail, Scene& scene);
bool KnownView(const std::string& view);
Sky SkyOf(const std::string& skyType, bool* withSun);

Image Render(const Scene& scene);

// Writes the four images into folder: NAME.bmp (luminance, fixed exposure), NAME_f.bmp (false
// colour illuminance with its legend), NAME_thumb.bmp and NAME_f_thumb.bmp. "" or the error.
std::string WriteImages(const Image& image, const std::string& folder, const std::string& name);

// The fixed exposure of the standard image: this luminance is white, gamma 2.2 below it.
inline constexpr double kWhiteLuminance = 1500.0;

}  // namespace lumivex
