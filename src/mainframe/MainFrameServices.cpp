#include "mainframe/MainFrameServices.h"

namespace {
MainFrameServices* theServices = nullptr;
}

MainFrameServices* GetMainFrameServices() { return theServices; }
void SetMainFrameServices(MainFrameServices* services) { theServices = services; }
