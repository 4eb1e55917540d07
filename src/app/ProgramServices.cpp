// The program's list of registrations: the core's. The interface makes its own when the
// program loads it (app/ui/InterfaceModule.cpp).
#include "app/SubsystemServices.h"

void RegisterSubsystemServices() { RegisterCoreServices(); }
