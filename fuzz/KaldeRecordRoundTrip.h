#pragma once
// The round trip every KALDE record of a model file must survive: written, read back and
// written again it gives the same bytes, and the reading takes all of them. A model's own
// record is skipped: it is written under its plain name, which its document prefixes again
// when reading.
#include <cstdlib>

#include "platform/archive/Archive.h"

namespace fenrik::fuzz {

template <class Record>
void RequireRoundTrip(Record& record) {
  fenrik::archive::CArchive out;
  record.Serialize(out);
  if (out.Bytes().empty() || record.IsDocumentLocal()) return;
  try {
    fenrik::archive::CArchive in(out.Bytes());
    Record again;
    again.Serialize(in);
    fenrik::archive::CArchive rewritten;
    again.Serialize(rewritten);
    if (rewritten.Bytes() != out.Bytes() || in.Remaining() != 0) std::abort();
  } catch (const fenrik::archive::ArchiveError&) {
    std::abort();  // what the writer wrote must read back
  }
}

}  // namespace fenrik::fuzz
