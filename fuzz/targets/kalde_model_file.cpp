// KALDE model files: any bytes opened as a model file through the document, in import mode
// and not. A read either succeeds or is refused; a refused read leaves the program's gas,
// material, condition and U-factor tag-name lists as they were.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "base/BatchUserInterface.h"
#include "base/ScriptedUserInterface.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/CavityGasList.h"
#include "kalde/KaldeDoc.h"
#include "kalde/MaterialList.h"
#include "kalde/StringLibraryList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static BatchUserInterface batch;
  static ScopedUserInterface scoped(batch);
  const std::string path = fenrik::fuzz::WriteScratch("Model.kld", data, size);
  for (bool import : {false, true}) {
    const int materials = theMaterialList.GetCount();
    const int conditions = theBCList.GetCount();
    const int gases = theCavityGasList.GetCount();
    const std::vector<std::string> tagNames = theUFactorTagNames.Names();
    CKaldeDoc doc;
    doc.m_importMode = import;
    if (doc.OnOpenDocument(path)) {
      for (int i = 0; i < CKaldeDoc::kMaxCases; ++i) {
        if (const ResultsMesh* mesh = doc.GetResultsMesh(i)) {
          (void)mesh->GetTagFlux(0);
          (void)mesh->GetValueNearest(0, 1.0f, 1.0f);
        }
        doc.SetCurrentResultCase(i);
        (void)doc.GetTagUFactor(std::string("Frame"), -1);
      }
    } else if (theMaterialList.GetCount() != materials || theBCList.GetCount() != conditions ||
               theCavityGasList.GetCount() != gases || theUFactorTagNames.Names() != tagNames) {
      std::abort();
    }
  }
  theBCList.DeleteAll();
  theMaterialList.DeleteAll();
  theCavityGasList.DeleteAll();
  theUFactorTagNames.RemoveAll();
  return 0;
}
