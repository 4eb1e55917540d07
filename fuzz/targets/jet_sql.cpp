// Jet SQL translation: any text as a statement, an expression and a recordset's SQL, over a
// schema in which every name is a table of three columns and "Saved" is a saved query.
#include <cstdint>
#include <optional>

#include "FuzzSupport.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/JetSqlTranslator.h"

using namespace fenrik::dao;

namespace {

// Holds no state: each answer depends on the name alone, so one object can serve all the calls of
// a run.
class FuzzSchema : public JetSchemaSource {
 public:
  std::optional<std::string> FindQueryDef(const std::string& name) override {
    if (name == "Saved") return std::string("SELECT ID, Name FROM Base WHERE ID > 0");
    // "Loop" selects from itself, so a translator that expands saved queries meets a cycle here.
    if (name == "Loop") return std::string("SELECT * FROM Loop");
    return std::nullopt;
  }
  std::optional<JetTableInfo> FindTable(const std::string& name) override {
    // A saved query's name is refused as a table, so no name is both. The match is exact: "saved"
    // is still a table.
    if (name == "Saved" || name == "Loop" || name.empty()) return std::nullopt;
    JetTableInfo t;
    t.name = name;
    t.columns = {{"ID", "LONG INTEGER", true, "", false}, {"Name", "TEXT(50)", false, "", false},
                 {"Value", "SINGLE REAL", false, "0", false}};
    t.primaryKey = {"ID"};
    t.indexSql = {"CREATE INDEX \"x\" ON \"" + name + "\" (\"Name\")"};
    return t;
  }
  std::vector<JetColumnDef> DescribeSelect(const std::string&) override {
    return {{"ID", "LONG INTEGER", false, "", false}, {"Name", "TEXT(50)", false, "", false}};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fenrik::fuzz::Text(data, size);
  FuzzSchema schema;
  // Everything runs twice, first with no schema at all and then with the one above.
  for (JetSchemaSource* source : {static_cast<JetSchemaSource*>(nullptr), static_cast<JetSchemaSource*>(&schema)}) {
    JetSqlTranslator tr(source);
    // Each call has its own try, so text refused by one still reaches the next.
    try { tr.Translate(text); } catch (const DaoException&) {}
    try { tr.Translate(text, true); } catch (const DaoException&) {}
    try { tr.TranslateExpression(text); } catch (const DaoException&) {}
    try { tr.PlanSelect(text, "", "", true); } catch (const DaoException&) {}
    // The text now moves from the first argument to the second, then to the third, with a known
    // table or saved query as source.
    try { tr.PlanSelect("Base", text, "", true); } catch (const DaoException&) {}
    try { tr.PlanSelect("Saved", "", text, false); } catch (const DaoException&) {}
  }
  // No try surrounds these two: an exception from either would leave the function and end the run
  // as a failure.
  JetLikeToSqlite(text);
  StripConnectPassword(text);
  return 0;
}
