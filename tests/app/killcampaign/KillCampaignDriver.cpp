// The library commands that have no batch switch, run as the program runs them, for the kill
// campaign (scripts/kill-campaign.sh):
//   kill_campaign_driver export <source> <target> <type> <id>...  the list's Export into a library
//   kill_campaign_driver import <target> <source> <type> <id>...  the list's Import from a library
//   kill_campaign_driver compact <file>                           Compact Database on a closed file
// An existing record is never overwritten (the copy takes a new ID). Exit code 0 when done, 1
// when the command failed (its reason on the error stream), 2 on bad arguments.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "database/F5Database.h"
#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoDatabase.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool traffic = (mode == "export" || mode == "import") && argc >= 6;
  if (!traffic && !(mode == "compact" && argc == 3)) {
    std::fprintf(stderr, "usage: %s export|import <library> <library> <type> <id>... | compact <file>\n", argv[0]);
    return 2;
  }
  try {
    if (mode == "compact") {
      fenrik::dao::DaoDatabase::CompactInPlace(argv[2]);
      return 0;
    }
    const int type = std::stoi(argv[4]);
    std::vector<std::int32_t> ids;
    for (int i = 5; i < argc; ++i) ids.push_back(static_cast<std::int32_t>(std::stol(argv[i])));
    librecords::CopyQuestions questions;
    questions.askOverwrite = [](const std::string&) { return 0; };
    if (mode == "export") {
      CF5Database source;
      source.fenrik::dao::DaoDatabase::Open(argv[2]);
      CF5Database target;
      target.fenrik::dao::DaoDatabase::Open(argv[3]);
      librecords::RecordCopier copier(source, target, argv[2], argv[3], true, questions);
      const int copied = copier.CopyRecords(type, ids);
      target.Close();
      source.Close();
      std::printf("exported %d\n", copied);
    } else {
      CF5Database target;
      target.fenrik::dao::DaoDatabase::Open(argv[2]);
      const int copied = librecords::ImportRecordsFromDatabase(target, argv[2], type, ids, argv[3], true, questions);
      target.Close();
      std::printf("imported %d\n", copied);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
