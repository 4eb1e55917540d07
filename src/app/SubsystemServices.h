#pragma once
// The functions lower subsystems call in higher ones, registered by the application object
// when it is built (before start-up runs). Each subsystem registers its own beside its code;
// the application calls them in one list and adds what only it can offer. The interface's
// registrations (editors, dialogs, the main window's services) are made by the interface
// (app/ui/InterfaceServices.h).

// The application object's list: the core's registrations; in a program that links the
// interface into itself (the tests), the interface's after them. The program makes the
// interface's when it loads the interface module.
void RegisterSubsystemServices();

// Every subsystem's registrations that work without the interface, the program title of the
// engine's files and the PRISMO opener of the glass import.
void RegisterCoreServices();

