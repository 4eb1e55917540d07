#pragma once
// The KALDE model document as the frame and divider libraries read it: tags with their
// U-factors and lengths, the results flag, the embedded glazing systems, the comment and the
// cross-section type. The model-file reader implements IKaldeDocument (as CKaldeDoc) and
// registers its factory at start-up; until then no model file can be opened.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// A glazing system embedded in a model.
class IKaldeGlazingSystem {
 public:
  virtual ~IKaldeGlazingSystem() = default;
  // Centre-of-glass U-factor, W/m2-K.
  virtual float GetUcenter() const = 0;
  // Total thickness, mm.
  virtual float GetTotalThickness() const = 0;
  // The temperature of surface `layer` (0 the outdoor surface) or of the gap after layer
  // `layer`, degrees C; false when the system has no such surface or gap.
  virtual bool GetSurfaceTemperature(int /*layer*/, float& /*temperature*/) const { return false; }
  virtual bool GetGapTemperature(int /*layer*/, float& /*temperature*/) const { return false; }
};

class IKaldeDocument {
 public:
  virtual ~IKaldeDocument() = default;
  // Empties the document.
  virtual void DeleteContents() = 0;
  // True when the model holds at least one shape (false also for an unreadable file).
  virtual bool HasGeometry() const = 0;
  // 0 when the model holds no current results.
  virtual int GetResultsStatus() const = 0;
  // Sets the document's lookup flag; the import passes 0 before its tag look-ups.
  virtual void ResetLookupFlag(int flag) = 0;
  // U-factor of the named U-factor tag in the current results case, W/m2-K:
  // |heat flux| x 1000 / length / temperature difference. lengthKind -1 takes the tag's own.
  // -1 when the tag is missing or the length or temperature difference is not positive.
  virtual float GetTagUFactor(const std::string& tag, int lengthKind) = 0;
  // One of the six lengths a tag stores (kinds 0 to 5; -1 the tag's own kind), mm; -1 when the
  // tag is missing.
  virtual float GetTagLength(const std::string& tag, int lengthKind) = 0;
  // The embedded glazing system of that index, or null.
  virtual const IKaldeGlazingSystem* FindGlazingSystem(int index) const = 0;
  virtual std::string GetComment() const = 0;
  // "Sill", "Jamb", "Head", "Horizontal Divider", ...
  virtual std::string GetCrossSectionType() const = 0;
};

// Builds a document on a model file and reads it. Reading may change the program-wide unit
// system: callers save and restore it around the call.
using KaldeDocumentFactory = std::function<std::unique_ptr<IKaldeDocument>(const std::filesystem::path&)>;
void SetKaldeDocumentFactory(KaldeDocumentFactory factory);
// The document of the file; null when no reader is registered. A file that cannot be read
// gives a document without geometry (the reader's choice) or null.
std::unique_ptr<IKaldeDocument> OpenKaldeDocument(const std::filesystem::path& path);
// Registers the model-file reader (CKaldeDoc in import mode) as the factory.
void RegisterKaldeServices();
