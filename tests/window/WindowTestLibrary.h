#pragma once
// A library database with windows written row by row.
#include <functional>
#include <string>
#include <vector>

#include "../support/TestLibraryDatabase.h"

namespace windowtest {

// Window rows and their child rows written into a library database.
struct WindowRows {
  testing_support::LibraryDb& db;
  void Run(const std::string& sql) { db.Run(sql); }
  // Window types of the blank library: 102 one lite, 100 two side by side, 101 two stacked.
  void AddWindow(int id, int wintype, float width, float height, int lites, const std::string& name = "W",
                 int status = 0, int chromicsIndex = 0) {
    Run("INSERT INTO [Window] ([ID], [ChromicsIndex], [Name], [WintypeID], [Width], [Height], [NVisionAreas], "
        "[Status], [Timestamp], [Tilt], [EnvConditions], [Description]) VALUES (" +
        std::to_string(id) + ", " + std::to_string(chromicsIndex) + ", '" + name + "', " + std::to_string(wintype) +
        ", " + std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(lites) + ", " +
        std::to_string(status) + ", 1000, 90, 1, '')");
  }
  void AddLite(int window, int lite, int glzsys, int chromicsIndex = 0) {
    Run("INSERT INTO [GlzSysList] ([ParentID], [Index], [ChromicsIndex], [GlzSysID], [GlzSysTimestamp]) VALUES (" +
        std::to_string(window) + ", " + std::to_string(lite + 1) + ", " + std::to_string(chromicsIndex) + ", " +
        std::to_string(glzsys) + ", 0)");
  }
  void AddDividers(int window, int lite, int nH, int nV, float width = 20.0f, int divider = 0) {
    Run("INSERT INTO [DividerList] ([ParentID], [DividerID], [Width], [NHorizontal], [NVertical], [DividerTimestamp], "
        "[Index], [Area], [EdgeArea], [Uvalue], [EdgeUvalue]) VALUES (" +
        std::to_string(window) + ", " + std::to_string(divider) + ", " + std::to_string(width) + ", " +
        std::to_string(nH) + ", " + std::to_string(nV) + ", 0, " + std::to_string(lite + 1) + ", 0, 0, 0, 0)");
  }
  void AddFrame(int window, int section, int frame) {
    Run("INSERT INTO [FrameList] ([ParentID], [Index], [FrameID], [Width], [FrameTimestamp], [Area], [EdgeArea], "
        "[Uvalue], [EdgeUvalue]) VALUES (" +
        std::to_string(window) + ", " + std::to_string(section + 1) + ", " + std::to_string(frame) +
        ", 50, 0, 0, 0, 0, 0)");
  }
  // A lite of a window built whole: its glazing system and its dividers across and up.
  struct LiteRows {
    int glzsys;
    int nH = 0, nV = 0;
  };
  // A window with its lites (their dividers of record divider where they have any) and its
  // frame sections (four, seven with two lites), section s of record frameOf(s). Its stored
  // results are not its own: a calculation must replace them or leave them alone.
  void AddWindowWithLites(int id, int wintype, float width, float height, const std::vector<LiteRows>& lites,
                          int divider, const std::function<int(int section)>& frameOf) {
    AddWindow(id, wintype, width, height, static_cast<int>(lites.size()), "Window " + std::to_string(id));
    for (std::size_t l = 0; l < lites.size(); ++l) {
      const int lite = static_cast<int>(l);
      AddLite(id, lite, lites[l].glzsys);
      AddDividers(id, lite, lites[l].nH, lites[l].nV, 20.0f, lites[l].nH + lites[l].nV > 0 ? divider : 0);
    }
    for (int s = 0; s < (lites.size() > 1 ? 7 : 4); ++s) AddFrame(id, s, frameOf(s));
    Run("UPDATE Window SET EnvConditions = 5, UvalWinter = 9.5, SHGC = 0.99, Tvis = 0.99 WHERE ID = " +
        std::to_string(id));
  }
  void AddGlzSys(int id, const std::string& name = "G") {
    Run("INSERT INTO [GlzSys] ([ID], [ChromicsIndex], [Name], [NLayers], [Status], [Timestamp]) VALUES (" +
        std::to_string(id) + ", 0, '" + name + "', 1, 0, 0)");
  }
  // A frame (table frame) or divider (table divider) record typed in by hand.
  struct Component {
    int id;
    float uval, uedge, pfd;
    int edgeCorrelation = 0;
    float abs = 0.3f;
  };
  void AddComponent(const char* table, const Component& c) {
    Run(std::string("INSERT INTO [") + table +
        "] ([ID], [Status], [Timestamp], [Name], [Uval], [U_edge], [EdgeCorrelation], [Pfd], [WettedLength], "
        "[Ucenter], [Igthick], [Abs], [Source], [Type], [Color]) VALUES (" +
        std::to_string(c.id) + ", 0, " + std::to_string(3000 + c.id) + ", '" + table + " " + std::to_string(c.id) +
        "', " + std::to_string(c.uval) + ", " + std::to_string(c.uedge) + ", " + std::to_string(c.edgeCorrelation) +
        ", " + std::to_string(c.pfd) + ", " + std::to_string(c.pfd) + ", 0, 0, " + std::to_string(c.abs) +
        ", 0, 1, 0)");
  }
};

struct WindowLibrary : testing_support::LibraryDb, WindowRows {
  WindowLibrary() : WindowRows{static_cast<testing_support::LibraryDb&>(*this)} {}
  using testing_support::LibraryDb::Run;
};

}  // namespace windowtest
