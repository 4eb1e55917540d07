#pragma once
// Shade materials and shading layers written into a test library as rows.
#include <cstdio>
#include <string>

#include "TestLibraryDatabase.h"

namespace testing_support {

// A shade material with the same diffuse transmittance and reflectance on both sides.
inline void AddShadeMaterial(LibraryDb& lib, int id, const std::string& name, float thickness, float tsol, float r,
                             float e) {
  char sql[900];
  std::snprintf(sql, sizeof sql,
                "INSERT INTO ShadeMaterial (ID, Name, Source, SpectralData, AngularFunction, Thickness, Tsol1_d, "
                "Tsol2_d, Rsol1_d, Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tsol1_s, Tir, emis1, emis2, "
                "Conductivity, Color, Certification, Status, Timestamp, Specularity, MaterialID, Version) VALUES "
                "(%d, '%s', 'Maker', 0, 0, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, 0, 0, %.9g, "
                "%.9g, 160, 0, '', 0, %d, 2, 0, 1)",
                id, name.c_str(), thickness, tsol, tsol, r, r, tsol, tsol, r, r, e, e, 3000 + id);
  lib.Run(sql);
}

// A shading layer of a type (its device row is the caller's).
inline void AddShadingLayer(LibraryDb& lib, int id, const std::string& name, int type, int material) {
  lib.Run("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status, "
          "Timestamp, BSDFPath, ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification, "
          "OpticalOpenness) VALUES (" +
          std::to_string(id) + ", '" + name + "', " + std::to_string(type) + ", " + std::to_string(material) +
          ", 0.1, '', 0, " + std::to_string(4000 + id) + ", NULL, 1, 'P', 'Maker', 'Maker', 1, '', 0)");
}

}  // namespace testing_support
