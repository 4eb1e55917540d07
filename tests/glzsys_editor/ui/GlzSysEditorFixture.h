#pragma once
// The glazing-system library of GlzSysCalcFixture with the systems the editor tests use: a
// double of flat clear glass, argon and a low-e glass; a triple with argon and low-e; a double
// with an indoor venetian blind; a single pane; a system with the three-state electrochromic
// glass. The editor is shown offscreen on that library.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "NextModal.h"
#include "../../glzsys/GlzSysCalcFixture.h"
#include "base/Units.h"
#include "base/ui/UiUtilities.h"
#include "app/SubsystemServices.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "shading/ShadingLayerRS.h"

namespace glzsys_editor_test {

using namespace glzsystest;

inline constexpr int kFlatLowE = 40;       // flat spectrum, coated back surface (emissivity 0.04)
inline constexpr int kSlat = 60, kBlind = 70;
inline constexpr int kDoubleArgon = 41, kTripleArgon = 42, kDoubleBlind = 43, kSingle = 44, kChromicSystem = 45;

class GlzSysEditorFixture : public GlzSysCalcFixture {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "glzsys_editor_ui";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
    // The editor's long runs hand the waiting events to the pump the interface installs as it
    // starts.
    InstallQtMessagePump();
  }

  GlzSysEditorFixture() {
    theUnitSystem = 1;
    thePreferences.DisplayPrecision = 3;
    RegisterSubsystemServices();
    lib.db.BeginTrans();
    AddFlatGlass(kFlatLowE, "Flat low-e", 6.0f, 0.60f, 0.20f, 0.84f, 45);
    lib.Run("UPDATE Glass SET emis2 = 0.04 WHERE ID = " + std::to_string(kFlatLowE));
    lib.Run("INSERT INTO ShadeMaterial (ID, Name, Source, SpectralData, AngularFunction, Thickness, Tsol1_d, "
            "Tsol2_d, Rsol1_d, Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tsol1_s, Tir, emis1, emis2, "
            "Conductivity, Color, Certification, Status, Timestamp, Specularity, MaterialID, Version) VALUES "
            "(60, 'White slat', 'Maker', 0, 0, 0.2, 0, 0, 0.7, 0.7, 0, 0, 0.7, 0.7, 0, 0, 0.9, 0.9, 160, 0, '', "
            "0, 3060, 2, 0, 1)");
    lib.Run("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status, "
            "Timestamp, BSDFPath, ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification, "
            "OpticalOpenness) VALUES (70, 'Blind 25 mm', 0, 60, 0.1, 'slats at 45', 0, 4070, NULL, 1, 'P', "
            "'Maker', 'Maker', 1, '', 0)");
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    // Clear / 12.7 argon / low-e (coating on surface 3).
    AddSystem(kDoubleArgon, "Double argon low-e", 2);
    AddLayer(kDoubleArgon, 0, kFlatClear3, false);
    AddLayer(kDoubleArgon, 1, kFlatLowE, true);
    AddGap(kDoubleArgon, 0, kArgon, 12.7f);
    AddSystem(kTripleArgon, "Triple argon low-e", 3);
    AddLayer(kTripleArgon, 0, kFlatClear3, false);
    AddLayer(kTripleArgon, 1, kFlatClear3, false);
    AddLayer(kTripleArgon, 2, kFlatLowE, true);
    AddGap(kTripleArgon, 0, kArgon, 12.0f);
    AddGap(kTripleArgon, 1, kArgon, 12.0f);
    // Clear / 12.7 air / clear / 50 air / blind.
    AddSystem(kDoubleBlind, "Double with indoor blind", 3);
    AddLayer(kDoubleBlind, 0, kFlatClear3, false);
    AddLayer(kDoubleBlind, 1, kFlatClear3, false);
    // As the editor leaves a layer turned into a shade: the GlassList row keeps its glass ID,
    // the shading layer is named by the ShadeList row only.
    AddLayer(kDoubleBlind, 2, kFlatClear3, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (43, 3, 70, 10, 10, 0, 0)");
    AddGap(kDoubleBlind, 0, kAir, 12.7f);
    AddGap(kDoubleBlind, 1, kAir, 50.0f);
    AddSystem(kSingle, "Single clear", 1);
    AddLayer(kSingle, 0, kFlatClear3, false);
    AddSystem(kChromicSystem, "Electrochromic double", 2);
    AddLayer(kChromicSystem, 0, kClear3, false);
    AddLayer(kChromicSystem, 1, kChromic, false);
    AddGap(kChromicSystem, 0, kAir, 12.7f);
    // Not calculated yet.
    lib.Run("UPDATE GlzSys SET Status = 16 WHERE ID >= 41");
    lib.db.CommitTrans();
  }
  ~GlzSysEditorFixture() override {
    view.reset();
    theUnitSystem = 1;
  }

  // The editor shown on system id.
  CGlzSysEdit& Show(int id) {
    view = std::make_unique<CGlzSysEdit>();
    view->resize(1100, 800);
    view->OnInitialUpdate();
    view->SetCurrentID(id);
    view->RestoreCurrentRecord();
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->Set()->m_ID, id);
    return *view;
  }

  // Runs action on the modal dialog shown next (polling until one is up).
  static void OnNextModal(std::function<void(QWidget*)> action) { testing_support::OnNextModal(std::move(action)); }

  void Screenshot(QWidget* widget, const std::string& name) {
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    widget->show();
    QApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(dir + "/glzsys_" + QString::fromStdString(name) + ".png")) << name;
  }

  // Every text shown to the user: message boxes and the message log of collected messages.
  std::string Shown() const {
    std::string all;
    for (const auto& call : ui.calls)
      if (call.kind == "MessageBox" || call.kind == "MessageLog") all += call.text + "\n";
    return all;
  }
  int Count(const std::string& sql) { return lib.Count(sql); }
  std::string Text(const std::string& sql) { return lib.Text(sql); }

  std::unique_ptr<CGlzSysEdit> view;
};

}  // namespace glzsys_editor_test
