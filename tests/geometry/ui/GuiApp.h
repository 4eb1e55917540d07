#pragma once
// The one application object the picture tests draw under.
#include <QGuiApplication>

namespace facetest {
inline QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}
}  // namespace facetest
