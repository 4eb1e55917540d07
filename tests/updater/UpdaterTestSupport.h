/*
 * Builds the two sides an update check compares: a fixed list of installed components and an XML
 * reply listing available versions. Entries pass through EntryXml one at a time and ReplyXml wraps
 * them in one document, while Settings and StoreServers supply the server list, the first as an
 * object and the second through the registry. The builders return fresh values and share no state;
 * StoreServers alone changes state outside itself.
 */
#pragma once
// Shared pieces of the update checker's tests: installed components of our own choosing, reply
// documents, and the registry values the checks read.
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "updater/ApplicationVersionInformation.h"
#include "updater/UpdateSettings.h"

namespace updater_test {

class FakeVersions : public updater::ApplicationVersionInformation {
 public:
  explicit FakeVersions(std::vector<updater::LocalComponent> c = {}) : components(std::move(c)) {}
  // Returns a copy, so a later change to components shows in the next call but not in lists
  // already handed out.
  std::vector<updater::LocalComponent> GetComponents() const override { return components; }
  // Does nothing, so the list a test has set survives a refresh.
  void Refresh() override {}
  std::vector<updater::LocalComponent> components;
};

// FENRIK 7.6.0 (one entry) and KORV with records 7.3.0 and installed 7.4.0 (primary: installed).
inline std::shared_ptr<FakeVersions> ProgramAndKorv() {
  // The last number of each component is the zero-based index of its primary version: 1 picks
  // KORV's second record, 7.4.0, and 0 picks FENRIK's only one.
  return std::make_shared<FakeVersions>(std::vector<updater::LocalComponent>{
      {"FENRIK", {{updater::VersionNumber(7, 6, 0), "FENRIK", "AAAA0000-0000-0000-0000-000000000001", 1}}, 0},
      {"KORV",
       {{updater::VersionNumber(7, 3, 0), "Project Glass library records up to KORV version:",
         "AAAA0000-0000-0000-0000-000000000002", 1},
        {updater::VersionNumber(7, 4, 0), "Installed KORV:", "AAAA0000-0000-0000-0000-000000000002", 1}},
       1}});
}

struct Entry {
  // The url, description and guid are not parameters; a test that needs other values assigns them
  // after construction.
  Entry(std::string p, int ma, int mi, int bu, std::string b = "false", std::string n = "false",
        std::string d = "2026-03-01")
      : program(std::move(p)), major(ma), minor(mi), build(bu), beta(std::move(b)), nfrc(std::move(n)), date(std::move(d)) {}
  std::string program;
  int major = 0, minor = 0, build = 0;
  // Kept as text and written unchanged into the reply, so a test can also send something that is
  // not a boolean.
  std::string beta;
  std::string nfrc;
  std::string date;
  std::string url = "https://downloads.example.org/setup.exe";
  std::string description = "Release";
  std::string guid;  // installationGUID; none when empty
};

// Values are inserted without XML escaping, so a url containing an ampersand must already carry it
// as an entity or the reply is malformed.
inline std::string EntryXml(const Entry& e) {
  std::string x = "<updateEntry><program>" + e.program + "</program><version><major>" + std::to_string(e.major) +
                  "</major><minor>" + std::to_string(e.minor) + "</minor><build>" + std::to_string(e.build) +
                  "</build></version><beta>" + e.beta + "</beta><nfrc>" + e.nfrc + "</nfrc><description>" +
                  e.description + "</description><releaseDate>" + e.date + "</releaseDate><downloadURL>" + e.url +
                  "</downloadURL>";
  // With no guid the element is left out entirely rather than sent empty.
  if (!e.guid.empty()) x += "<installationGUID>" + e.guid + "</installationGUID>";
  return x + "</updateEntry>";
}

// Keeps the order given and any duplicates; an empty list still gives a well-formed document whose
// root has no entries.
inline std::string ReplyXml(const std::vector<Entry>& entries) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoftwareUpdates>\n";
  for (const Entry& e : entries) x += EntryXml(e) + "\n";
  return x + "</SoftwareUpdates>\n";
}

// Settings that notify about the kinds given, with servers and an optional GUID.
inline updater::UpdateSettings Settings(std::vector<std::string> servers, bool enableGuid = true,
                                        bool anonymous = false) {
  // The three literal trues are the same for every caller; only the servers and the two flags
  // vary.
  updater::UpdateSettings s(0, 1, 0, true, true, true, enableGuid, anonymous, std::nullopt, std::move(servers), {}, {});
  return s;
}

inline updater::Guid SampleGuid() {
  return {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56, 0x9a, 0xbc, 0xde, 0xf0, 0x12, 0x34, 0x56, 0x78};
}

// The maker's key with servers (and the GUID when given), writable as an administrator.
inline void StoreServers(const std::vector<std::string>& servers) {
  namespace reg = fenrik::registry;
  // Comes before the writes that rely on it and is still on when the function returns, so later
  // code in the same process runs with it until something resets it.
  reg::SetAdministratorOverride(true);
  reg::CreateKey(reg::Scope::Machine, "SOFTWARE\\VARN");
  reg::SetValue(reg::Scope::Machine, "SOFTWARE\\VARN", "Update_Servers", reg::RegistryValue::MultiString(servers));
}

}  // namespace updater_test
