#pragma once
// Offscreen widget tests: one application object, answers for the message routines, and a
// way to act on the next modal dialog once it is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "NextModal.h"
#include "LibraryFixture.h"
#include "base/ScriptedUserInterface.h"
#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "mainframe/ui/DetailedViews.h"

namespace mainframe_test {

class GuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "mainframe_ui";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    theUnitSystem = 1;
    ResetYesToAll();
  }
  void TearDown() override {
    theUnitSystem = 1;
    ResetYesToAll();
  }

  // Runs action on the modal dialog shown next (polling until one is up).
  static void OnNextModal(std::function<void(QWidget*)> action) { testing_support::OnNextModal(std::move(action)); }

  // The detailed views registered when the test began (the program's own, made as the
  // application object was), put back as they were when it ends, whatever it registered or took
  // away: no test depends on what one before it left.
  struct KeptDetailedViews {
    std::map<int, DetailedViewFactory> kept = DetailedViewRegistrations();
    ~KeptDetailedViews() { RestoreDetailedViewRegistrations(std::move(kept)); }
  } keptDetailedViews;
  LibraryFixture fixture;
  ScriptedUserInterface ui;
  ScopedUserInterface scope{ui};
};

}  // namespace mainframe_test
