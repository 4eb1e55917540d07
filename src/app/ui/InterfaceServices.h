#pragma once
// The interface's side of the application's registrations: the editors, dialogs, report
// commands and the main window's services the subsystems reach through their seams.

// Every registration of the interface (RegisterRecordsetMakers and RegisterApplicationServices
// among them).
void RegisterInterfaceServices();
