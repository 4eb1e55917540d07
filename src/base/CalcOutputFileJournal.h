#pragma once
// The files a calculation run writes beside the results it stores (a glazing system's BSDF XML
// file, its results CSV and matrix dump in the BSDF folder), kept as they were before the run
// until the run's results are committed: a run refused at any of its rows (a chromogenic
// system's later state) puts every file it wrote back as it was, an earlier file of the same
// name with its bytes (its mode and hard links kept), a new one removed, and the folders it made
// removed when they are empty again. So a refused calculation leaves the folder as it found it.
//
// A journal belongs to the thread that made it; the writers note a file before they first
// change it (NoteCalcOutputFile), on the same thread. A journal made while another lives on the
// thread hands what it noted to the outer one at its commit, and the outer one decides.
#include <memory>
#include <string>

class CCalcOutputFileJournal {
 public:
  CCalcOutputFileJournal();
  // Without a Commit: every file and folder noted is put back as it was.
  ~CCalcOutputFileJournal();
  CCalcOutputFileJournal(const CCalcOutputFileJournal&) = delete;
  CCalcOutputFileJournal& operator=(const CCalcOutputFileJournal&) = delete;
  // The run's files stay as written.
  void Commit();

  struct Entries;

 private:
  std::unique_ptr<Entries> entries_;
  CCalcOutputFileJournal* outer_ = nullptr;
};

// Notes the file at path as it is now (its bytes, or that nothing is there) the first time the
// living journal of this thread sees it; nothing without a journal. Called before the file is
// written over or truncated.
void NoteCalcOutputFile(const std::string& path);
// The same for a file that is only appended to: its size is noted, and a refused run cuts it
// back to that size.
void NoteCalcOutputAppend(const std::string& path);
// Notes a folder (and the folders above it) that is not there now, before it is made: removed
// again, when empty, if the run is refused.
void NoteCalcOutputFolder(const std::string& path);
