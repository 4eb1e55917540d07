// The list of registrations of a program that links the interface into itself (the tests of
// the application): the core's, then the interface's.
#include "app/SubsystemServices.h"
#include "app/ui/InterfaceServices.h"

void RegisterSubsystemServices() {
  RegisterCoreServices();
  RegisterInterfaceServices();
}
