#pragma once
// The detailed record views of the libraries. Each editor registers its factory at start-up;
// until a library has one, the main window's Detailed View command for it is disabled.
#include <QWidget>
#include <functional>
#include <map>
#include <string>

class CF5DaoRecordView;

using DetailedViewFactory = std::function<CF5DaoRecordView*(QWidget* parent)>;

void RegisterDetailedView(int type, DetailedViewFactory factory);
void UnregisterDetailedView(int type);
bool HasDetailedView(int type);
// Every registration, and putting back such a set as it was (a test that registers its own
// views leaves the program's as it found them).
std::map<int, DetailedViewFactory> DetailedViewRegistrations();
void RestoreDetailedViewRegistrations(std::map<int, DetailedViewFactory> registrations);
CF5DaoRecordView* CreateDetailedView(int type, QWidget* parent);
// The tooltip of a disabled Detailed View command.
std::string NoDetailedViewText(int type);
