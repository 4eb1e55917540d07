// A program for the kill tests: exports (or imports) every window of one library into another,
// record by record as the list commands do, pausing between records so that a test can stop
// it at any moment; given a count and a file, it writes the file after that many records and
// then waits to be killed, so that a test can stop it at a point of its choosing.
//   traffic_kill_helper export|import <source> <target> <pause ms> [<records> <file>]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "database/F5Database.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoRecordset.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) {
    std::fprintf(stderr, "usage: %s export|import source target pause-ms [records file]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1], source = argv[2], target = argv[3];
  const int pause = std::stoi(argv[4]);
  const std::size_t holdAfter = argc == 7 ? std::stoul(argv[5]) : 0;
  const std::string holdFile = argc == 7 ? argv[6] : "";
  std::size_t copied = 0;
  const auto next = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    if (holdAfter == 0 || ++copied != holdAfter) return;
    std::ofstream(holdFile) << copied << "\n";
    while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
  };
  try {
    std::vector<std::int32_t> ids;
    {
      fenrik::dao::DaoDatabase src;
      src.Open(source, false, true);
      fenrik::dao::DaoRecordset rs(&src);
      rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT ID FROM Window WHERE ID > 0 AND ChromicsIndex = 0 ORDER BY ID");
      for (; !rs.IsEOF(); rs.MoveNext()) ids.push_back(rs.GetFieldValue(0).AsLong());
    }
    CF5Database dst;
    dst.fenrik::dao::DaoDatabase::Open(target);
    librecords::CopyQuestions q;
    q.askOverwrite = [](const std::string&) { return 0; };
    if (mode == "export") {
      CF5Database src;
      src.fenrik::dao::DaoDatabase::Open(source);
      librecords::RecordCopier copier(src, dst, source, target, true, q);
      for (std::int32_t id : ids) {
        copier.CopyRecords(kLibWindow, {id});
        next();
      }
    } else {
      for (std::int32_t id : ids) {
        librecords::ImportRecordsFromDatabase(dst, target, kLibWindow, {id}, source, true, q);
        next();
      }
    }
    dst.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
