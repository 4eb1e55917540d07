// Not yet built: the file is refused.
#include "app/XmlBatchInput.h"

#include "app/F5App.h"
#include "app/base/MessageRoutines.h"

int ProcessXML(const std::string& path) {
  LogAndCollectMessage("The switch -xml cannot be carried out: this build has no XML batch input yet; \"" + path +
                       "\" was not processed.");
  if (theApp.m_nExitCode < 2) theApp.m_nExitCode = 2;
  return -1;
}
