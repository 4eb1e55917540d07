#pragma once
// The functions lower subsystems call in higher ones, registered by the application object
// when it is built (before start-up runs). Each subsystem registers its own beside its code;
// the application calls them in one list and adds what only it can offer.

// The main window's access to the application object (database opening and closing, look,
// title), the program title of the engine's files and the PRISMO opener of the Optical Data
// page.
void RegisterApplicationServices();

// Every subsystem's registrations, then the application's.
void RegisterSubsystemServices();

// The makers of the library grid's recordset factory for the tables of the windows, glazing
// systems, shading layers and their rows (part of RegisterSubsystemServices).
void RegisterRecordsetMakers();
