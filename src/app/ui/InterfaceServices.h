#pragma once
// The interface's side of the application's registrations: the editors, dialogs, report
// commands and the main window's services the subsystems reach through their seams.

// Every registration of the interface (RegisterRecordsetMakers and RegisterApplicationServices
// among them).
void RegisterInterfaceServices();

// The main window's access to the application object (database opening and closing, look,
// title) and the PRISMO opener of the Optical Data page.
void RegisterApplicationServices();

// The makers of the library grid's recordset factory for the tables of the windows, glazing
// systems, shading layers and their rows.
void RegisterRecordsetMakers();
