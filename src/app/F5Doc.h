#pragma once
// The document of the main window. The libraries live in the database, not in a document
// file, so the document holds only the window record (with the window library) and hands the
// file commands to the main frame.
class CF5Doc {
 public:
  CF5Doc() = default;
  virtual ~CF5Doc() = default;
  // The document is never written to a file.
  virtual void Serialize() {}
  virtual bool OnNewDocument() { return true; }
};
