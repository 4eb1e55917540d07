// The parts of the update checker that need no server: versions, dates, settings, the query,
// the reading of replies and the choice of updates.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "UpdaterTestSupport.h"
#include "base/IniFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "platform/registry/Registry.h"
#include "updater/FenrikVersionInfo.h"
#include "updater/RegistryKey.h"
#include "updater/StoredUpdateValues.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdateRequest.h"

using namespace updater;
using namespace updater_test;
namespace reg = fenrik::registry;

// Only a < b is evaluated for each row, so the equal pair and the reversed pair show that neither
// counts as an update.
TEST(VersionNumber, OrderAndText) {
  struct Case {
    VersionNumber a, b;
    bool less;
  };
  const Case cases[] = {
      {{2, 3, 4}, {2, 10, 0}, true},    // numbers, not texts: 3 < 10
      {{2, 3, 4}, {2, 3, 4}, false},    // equal is not newer
      {{2, 3, 5}, {2, 3, 4}, false},
      {{1, 99, 99}, {2, 0, 0}, true},
      {{-1, -1, -1}, {999, 0, 0}, false},  // no version resource: higher than any offer
  };
  for (const Case& c : cases) EXPECT_EQ(c.a < c.b, c.less) << c.a.ToString() << " < " << c.b.ToString();
  // A part of -1 reads as 4294967295, which is 2 to the 32nd less 1. The same unsigned reading
  // puts it above 999 in the last row.
  EXPECT_EQ(VersionNumber(-1, -1, -1).ToString(), "4294967295.4294967295.4294967295");
  EXPECT_EQ(VersionNumber(7, 6, 0).ToString(), "7.6.0");
}

// Covers the strict number splitting and the date reading, where a bad text gives an invalid date,
// and then the separate step from a date to a local time, which throws.
TEST(VersionNumber, SplitStringAndParseDate) {
  EXPECT_EQ(SplitString("9.1.2", "."), (std::vector<int>{9, 1, 2}));
  // The separator counts as a whole: cut at each single dash, this text would have an empty piece
  // in the middle.
  EXPECT_EQ(SplitString("1--2", "--"), (std::vector<int>{1, 2}));
  // A sign directly before the digits belongs to the number.
  EXPECT_EQ(SplitString("+3.-4", "."), (std::vector<int>{3, -4}));
  EXPECT_THROW(SplitString("9.x", "."), std::invalid_argument);
  EXPECT_THROW(SplitString("9.", "."), std::invalid_argument);  // the empty piece is no number
  // Digits that exceed an int, whose greatest value is 2147483647, give a different exception from
  // text that is no number.
  EXPECT_THROW(SplitString("99999999999", "."), std::out_of_range);

  struct Case {
    const char* text;
    bool valid;
    int y, mo, d, h;
  };
  // Three pieces give a date and six add the time of day. Fewer than three, or a piece such as
  // "1a", make the date invalid, with -1 in the fields. 30 February counts as valid at this stage.
  const Case cases[] = {{"2026-12-17", true, 2026, 12, 17, 0},
                        {"2026-02-30-13-05-09", true, 2026, 2, 30, 13},
                        {"2026-12", false, -1, -1, -1, -1},
                        {"-1", false, -1, -1, -1, -1},
                        {"2026-1a-01", false, -1, -1, -1, -1},
                        {"2026-12-17-08-00", true, 2026, 12, 17, 0}};  // five pieces: no time of day
  for (const Case& c : cases) {
    const DateInfo d = ParseDate(c.text);
    EXPECT_EQ(d.valid, c.valid) << c.text;
    EXPECT_EQ(d.year, c.y) << c.text;
    EXPECT_EQ(d.month, c.mo) << c.text;
    EXPECT_EQ(d.day, c.d) << c.text;
    EXPECT_EQ(d.hour, c.h) << c.text;
  }
  // A date before 1970 and a month past 12 are reported by exception, not through the valid flag.
  EXPECT_THROW(LocalTimeOf(ParseDate("1969-12-31")), DateOutOfRange);
  EXPECT_THROW(LocalTimeOf(ParseDate("2026-13-01")), DateOutOfRange);
  // 30 February passes the range test and becomes a day of March.
  const std::time_t t = LocalTimeOf(ParseDate("2026-02-30"));
  std::tm local{};
  localtime_r(&t, &local);
  // tm_mon counts from 0, so 2 is March. February 2026 has 28 days, so its 30th falls two days
  // after the 28th, on 2 March.
  EXPECT_EQ(local.tm_mon, 2);
  EXPECT_EQ(local.tm_mday, 2);
}

TEST(InstalledVersions, KorvSourcesAndComponentText) {
  // The versions compare as numbers, and a source without a KORV version, such as "User", does not
  // count.
  EXPECT_EQ(FenrikVersionInfo::MaxKorvSourceVersion({"KORV v7.3", "KORV v6.10", "User"}), VersionNumber(7, 3, 0));
  // A letter after the number or a missing minor part disqualifies a source; with none left the
  // result is 0.0.0.
  EXPECT_EQ(FenrikVersionInfo::MaxKorvSourceVersion({"KORV v7.3a", "KORV v7", "Other"}), VersionNumber(0, 0, 0));
  // The KORV text need not stand at the start of the source's name.
  EXPECT_EQ(FenrikVersionInfo::MaxKorvSourceVersion({"from KORV v8.1"}), VersionNumber(8, 1, 0));
  const LocalComponent korv{"KORV",
                            {{VersionNumber(0, 0, 0), "Project Glass library records up to KORV version:", "C", 1},
                             {VersionNumber(9, 1, 2), "Installed KORV:", "C", 1}},
                            1};
  // Version 0.0.0 stands for a missing installation and is printed in words.
  EXPECT_EQ(korv.ToString(), "Project Glass library records up to KORV version: Not Installed\nInstalled KORV: 9.1.2\n");
}

// Follows the KORV version through its sources: the KORV_Version text first, then the installer's
// uninstall entry, then 0.0.0. The uninstall entry is given 5.2 at the start, so a fall back to it
// can be told from every other result.
TEST(InstalledVersions, KorvVersionFromTheRegistry) {
  // Writing to the machine scope needs administrator rights, which the override grants to the
  // test.
  reg::SetAdministratorOverride(true);
  const std::string uninstall = UninstallKey(KorvProductCode());
  reg::CreateKey(reg::Scope::Machine, uninstall);
  reg::SetValue(reg::Scope::Machine, uninstall, "VersionMajor", reg::RegistryValue::Number(5));
  reg::SetValue(reg::Scope::Machine, uninstall, "VersionMinor", reg::RegistryValue::Number(2));
  struct Case {
    const char* stored;
    VersionNumber expected;
  };
  // Two or three numbers are taken as they stand, while four keep just the first two. A single
  // number yields 0.0.0 and does not fall back to 5.2; only text that fails to parse does.
  const Case cases[] = {{"9.1", {9, 1, 0}},   {"9.1.2", {9, 1, 2}}, {"9.1.2.3", {9, 1, 0}},
                        {"9", {0, 0, 0}},     {"9.x", {5, 2, 0}}};  // not a number: the installer's version
  reg::CreateKey(reg::Scope::Machine, "Software\\VARN\\KORV");
  for (const Case& c : cases) {
    reg::SetValue(reg::Scope::Machine, "Software\\VARN\\KORV", "KORV_Version", reg::RegistryValue::String(c.stored));
    EXPECT_EQ(ReadKorvVersion(), c.expected) << c.stored;
  }
  // With the key gone the uninstall entry answers, and once that is deleted too, nothing is left
  // but 0.0.0.
  reg::DeleteKey(reg::Scope::Machine, "Software\\VARN\\KORV");
  EXPECT_EQ(ReadKorvVersion(), VersionNumber(5, 2, 0));
  reg::DeleteKey(reg::Scope::Machine, uninstall);
  EXPECT_EQ(ReadKorvVersion(), VersionNumber(0, 0, 0));

  // Lumivex: only with both values of its uninstall entry.
  const std::string lumivex = UninstallKey(LumivexProductCode());
  // One object is refreshed after each registry change, so the counts also show that Refresh
  // rebuilds the list and does not add to the old one.
  FenrikVersionInfo info;
  info.Refresh();
  EXPECT_EQ(info.GetComponents().size(), 2u);
  reg::CreateKey(reg::Scope::Machine, lumivex);
  reg::SetValue(reg::Scope::Machine, lumivex, "VersionMajor", reg::RegistryValue::Number(3));
  info.Refresh();
  // The major version alone is not enough: the count stays at two until the minor version is there
  // as well.
  EXPECT_EQ(info.GetComponents().size(), 2u);
  reg::SetValue(reg::Scope::Machine, lumivex, "VersionMinor", reg::RegistryValue::Number(1));
  info.Refresh();
  // An assertion that stops the test, because the lines below index the third component.
  ASSERT_EQ(info.GetComponents().size(), 3u);
  EXPECT_EQ(info.GetComponents()[2].name, "LumivexForFENRIK");
  EXPECT_EQ(info.GetComponents()[2].versions[0].version, VersionNumber(3, 1, 0));
  EXPECT_EQ(info.GetComponents()[0].versions[0].version, FenrikVersionInfo::GetProgramVersion());
  // Removed so that later tests do not find a Lumivex installation.
  reg::DeleteKey(reg::Scope::Machine, lumivex);
}

// Takes the settings through a fresh load, the preferences page, a save and a reload, comparing
// the getters with the texts in the store at each stage.
TEST(UpdateSettings, LoadSaveAndThePage) {
  IniFile store;
  // The two callbacks write to and read from the local store, which they capture by reference, so
  // it must outlive the settings and any copy of them.
  UpdateSettings s(0, 1, 0, false, false, false, false, true, std::nullopt, {},
                   [&](const std::string& k, int v) { store.SetInt("FENRIK7", k, v); },
                   [&](const std::string& k, int d) { return store.GetInt("FENRIK7", k, d); });
  s.Load();
  // A fresh installation: every start, notify about everything, GUID sent, not anonymous. The
  // stored kinds are off, but "Everything" must not silence the checker.
  EXPECT_EQ(s.GetFrequencyOption(), 0);
  EXPECT_EQ(s.GetFrequencyDays(), 1);
  EXPECT_EQ(s.GetNotifyOption(), 0);
  EXPECT_TRUE(s.GetNotifyBeta() && s.GetNotifyNFRC() && s.GetNotifyRelease());
  EXPECT_TRUE(s.GetEnableGUID());
  EXPECT_FALSE(s.GetAnonymousUpdates());
  // No Save has run yet, so these entries are already written once Load is done; "?" would show a
  // missing one. The stored 0 differs from the getter, which answers true under "Everything".
  EXPECT_EQ(store.GetString("FENRIK7", "NotifyBeta", "?"), "0");
  EXPECT_EQ(store.GetString("FENRIK7", "EnableGUID", "?"), "1");

  // "Only" keeps the boxes; "Everything" switches all three on whatever they show.
  UpdatePreferencesValues page{1, 14, 1, true, false, false, false, true};
  s.ApplyPreferencesPage(page);
  // The page's values are in effect as soon as they are applied; Save is needed just for the
  // store.
  EXPECT_TRUE(s.GetNotifyBeta());
  EXPECT_FALSE(s.GetNotifyNFRC() || s.GetNotifyRelease());
  s.Save();
  EXPECT_EQ(store.GetString("FENRIK7", "UpdateNotificationFrequencyDays", "?"), "14");
  EXPECT_EQ(store.GetString("FENRIK7", "NotifyOption", "?"), "1");
  EXPECT_EQ(store.GetString("FENRIK7", "AnonymousUpdates", "?"), "1");
  // The copy carries the same callbacks, so its Load reads what s has just saved.
  UpdateSettings reloaded = s;
  reloaded.Load();
  EXPECT_TRUE(reloaded.GetNotifyBeta());
  EXPECT_FALSE(reloaded.GetNotifyRelease());
  // The page still has only the beta box set, so the other two kinds can come only from the
  // option.
  page.notifyOption = 0;
  s.ApplyPreferencesPage(page);
  EXPECT_TRUE(s.GetNotifyBeta() && s.GetNotifyNFRC() && s.GetNotifyRelease());
}

// Checks that the installation GUID is created only under an existing key, that its masked form
// hides most of it, and that the server list survives storing and reading.
TEST(UpdateSettings, GuidAndServersInTheRegistry) {
  reg::SetAdministratorOverride(true);
  // Deleting the key first makes the start independent of what earlier tests left in the registry.
  reg::DeleteKey(reg::Scope::Machine, "SOFTWARE\\VARN");
  CreateInstallationGuid();  // the key is not created here
  EXPECT_FALSE(ReadInstallationGuid());
  reg::CreateKey(reg::Scope::Machine, "SOFTWARE\\VARN");
  CreateInstallationGuid();
  const auto guid = ReadInstallationGuid();
  ASSERT_TRUE(guid);
  // 32 hexadecimal digits and 4 dashes make 36 characters.
  EXPECT_EQ(GuidToString(*guid).size(), 36u);
  // The first 8 characters stay readable. The part from position 9, just after the first dash,
  // must not appear in the masked text.
  EXPECT_EQ(MaskedGuidText(*guid).substr(0, 8), GuidToString(*guid).substr(0, 8));
  EXPECT_EQ(MaskedGuidText(*guid).find(GuidToString(*guid).substr(9)), std::string::npos);
  EXPECT_EQ(GuidToString(SampleGuid()), "12345678-1234-5678-9abc-def012345678");
  // The empty address is dropped on the way and the other two keep their order.
  StoreServers({"https://a.example/x", "", "https://b.example/y"});
  EXPECT_EQ(ReadUpdateServers(), (std::vector<std::string>{"https://a.example/x", "https://b.example/y"}));
}

// Separates three outcomes of opening a key: a status for a missing key, a status for missing
// rights, and an exception when the store itself cannot be read.
TEST(UpdateSettings, OpeningARegistryKeyReportsWhyItDidNotOpen) {
  reg::SetAdministratorOverride(true);
  reg::DeleteKey(reg::Scope::Machine, "SOFTWARE\\VARN");
  EXPECT_EQ(OpenRegistryKey(reg::Scope::Machine, "SOFTWARE\\VARN", RegistryKeyAccess::QueryValue).status,
            kRegistryKeyNotFound);
  reg::CreateKey(reg::Scope::Machine, "SOFTWARE\\VARN");
  struct Case {
    bool administrator;
    RegistryKeyAccess access;
    long status;
  };
  // Reading works without administrator rights and writing does not. The third row repeats the
  // refused access with rights, so the refusal comes from them and not from the key.
  const Case cases[] = {{false, RegistryKeyAccess::QueryValue, kRegistryKeyOpened},
                        {false, RegistryKeyAccess::SetValue, kRegistryKeyAccessDenied},
                        {true, RegistryKeyAccess::SetValue, kRegistryKeyOpened}};
  for (const Case& c : cases) {
    reg::SetAdministratorOverride(c.administrator);
    // The path is in lower case here but was created in upper case, so opening must disregard
    // case.
    const OpenedRegistryKey open = OpenRegistryKey(reg::Scope::Machine, "software\\varn", c.access);
    EXPECT_EQ(open.status, c.status) << c.administrator;
    // A key object is present exactly when the status says opened, so callers can test either.
    EXPECT_EQ(open.key.has_value(), c.status == kRegistryKeyOpened) << c.administrator;
  }
  reg::SetAdministratorOverride(true);
  const auto reading = OpenRegistryKey(reg::Scope::Machine, "SOFTWARE\\VARN", RegistryKeyAccess::QueryValue);
  ASSERT_TRUE(reading.key);
  // The access asked for at opening binds the key: even an administrator cannot write through one
  // opened for reading. The next check shows that nothing was stored.
  EXPECT_THROW(reading.key->SetValue("GUID", reg::RegistryValue::Number(1)), reg::RegistryError);
  EXPECT_FALSE(reg::GetValue(reg::Scope::Machine, "SOFTWARE\\VARN", "GUID"));

  // A store that cannot be read is an error, not a missing key; the GUID reader gives none.
  const std::filesystem::path file = reg::RegistryFile(reg::Scope::Machine);
  // The file's bytes are kept because the test is about to overwrite the store that other tests
  // use as well.
  std::string saved;
  {
    std::ifstream in(file, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream closes at the end of the statement, so the damaged text is on disk before
  // the next line reads it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a registry file\n";
  EXPECT_THROW(OpenRegistryKey(reg::Scope::Machine, "SOFTWARE\\VARN", RegistryKeyAccess::QueryValue), reg::RegistryError);
  EXPECT_FALSE(ReadInstallationGuid());
  // Puts the saved bytes back; without this, later tests that read the registry would fail. The
  // line below confirms that it opens again.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << saved;
  EXPECT_TRUE(OpenRegistryKey(reg::Scope::Machine, "SOFTWARE\\VARN", RegistryKeyAccess::QueryValue).key);
}

// Compares the query as a whole text, since the order of the pairs matters, then varies one group
// of settings at a time.
TEST(UpdateQuery, PairsInOrderEscapedAndTheGuidOnlyWhereAllowed) {
  auto app = ProgramAndKorv();
  // One plain HTTPS address, one loopback HTTP address and one that already has a query of its
  // own.
  UpdateSettings s = Settings({"https://a.example/updates.xml", "http://127.0.0.1:9/u.xml", "https://b.example/u?x=1"});
  s.SetNotifyBeta(false);
  s.SetGUID(SampleGuid());
  UpdateRequest request(s, true, app);
  // Each version makes its own Component and Version pair, so KORV appears twice, with 7.3.0 and
  // 7.4.0. ManualCheck=1 comes from the true passed to the request, and CheckFrequency=0 means
  // every start.
  EXPECT_EQ(request.BuildUpdateQuery(),
            "?Component=FENRIK&Version=7.6.0&Component=KORV&Version=7.3.0&Component=KORV&Version=7.4.0&Beta=0&NFRC=1"
            "&CheckFrequency=0&GUID=12345678-1234-5678-9abc-def012345678&ManualCheck=1&DontRemindNumberOfDays=7");
  const std::vector<std::string> urls = request.BuildServerUrls();
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_NE(urls[0].find("&GUID=12345678-1234"), std::string::npos);
  EXPECT_EQ(urls[1].find("GUID"), std::string::npos);  // plain http: never the GUID
  // The address already contains a question mark, so the query is joined with "&". Here rfind from
  // position 0 returns 0 only if the text starts this way.
  EXPECT_EQ(urls[2].rfind("https://b.example/u?x=1&Component=FENRIK", 0), 0u);

  // Values are escaped; the frequency and reminder period as set.
  app->components[0].name = "FENRIK Pro&Co=1";
  // Option 1 sends the number of days, here 30; option 2, tested below, sends -1 in its place.
  s.SetFrequencyOption(1);
  s.SetFrequencyDays(30);
  s.SetDontRemindDays(14);
  s.SetEnableGUID(false);
  const std::string q = UpdateRequest(s, false, app).BuildUpdateQuery();
  EXPECT_EQ(q.rfind("?Component=FENRIK%20Pro%26Co%3D1&Version=7.6.0&", 0), 0u) << q;
  EXPECT_NE(q.find("&CheckFrequency=30&ManualCheck=0&DontRemindNumberOfDays=14"), std::string::npos) << q;
  EXPECT_EQ(q.find("GUID"), std::string::npos);
  s.SetFrequencyOption(2);
  EXPECT_NE(UpdateRequest(s, false, app).BuildUpdateQuery().find("&CheckFrequency=-1&"), std::string::npos);

  s.SetAnonymousUpdates(true);
  // The GUID is switched on again to show that anonymous updates outrank it: the whole query is
  // empty and the server address goes out bare.
  s.SetEnableGUID(true);
  EXPECT_EQ(UpdateRequest(s, false, app).BuildUpdateQuery(), "");
  EXPECT_EQ(UpdateRequest(s, false, app).BuildServerUrls()[0], "https://a.example/updates.xml");
}

// Checks which server addresses may be asked, and when a download address may carry the GUID.
TEST(UpdateAddresses, OnlyHttpsOrLoopbackHttp) {
  struct Case {
    const char* address;
    ServerAddressKind kind;
  };
  const Case cases[] = {{"https://updates.example.org/software/softwareupdates.xml", ServerAddressKind::Https},
                        {"HTTPS://Updates.Example.org/x", ServerAddressKind::Https},
                        {"http://127.0.0.1:8080/x", ServerAddressKind::LoopbackHttp},
                        {"http://127.8.9.1/x", ServerAddressKind::LoopbackHttp},
                        {"http://[::1]:81/x", ServerAddressKind::LoopbackHttp},
                        {"http://localhost/x", ServerAddressKind::Refused},
                        {"http://192.0.2.1/x", ServerAddressKind::Refused},
                        {"http://127.0.0.1.example.org/x", ServerAddressKind::Refused},
                        {"ftp://updates.example.org/x", ServerAddressKind::Refused},
                        {"file:///etc/passwd", ServerAddressKind::Refused},
                        {"not an address", ServerAddressKind::Refused}};
  for (const Case& c : cases) EXPECT_EQ(CheckServerAddress(c.address), c.kind) << c.address;
  // A refused address is not asked at all.
  EXPECT_THROW(HttpGet("http://192.0.2.1/x", FetchOptions{}), UpdateConnectionError);

  ComponentVersionInformation u;
  u.downloadURL = "https://downloads.example.org/setup.exe";
  // The GUID is added when it is enabled, updates are not anonymous, a GUID exists and the address
  // is HTTPS. Each check below takes away one of these conditions and expects the address
  // unchanged.
  EXPECT_EQ(DownloadAddress(u, true, false, SampleGuid()),
            "https://downloads.example.org/setup.exe?GUID=12345678-1234-5678-9abc-def012345678");
  EXPECT_EQ(DownloadAddress(u, true, true, SampleGuid()), u.downloadURL);
  EXPECT_EQ(DownloadAddress(u, false, false, SampleGuid()), u.downloadURL);
  EXPECT_EQ(DownloadAddress(u, true, false, std::nullopt), u.downloadURL);
  u.downloadURL = "http://downloads.example.org/setup.exe";
  EXPECT_EQ(DownloadAddress(u, true, false, SampleGuid()), u.downloadURL);
  // Plain HTTP still counts as a web address here, though it does not get the GUID.
  EXPECT_TRUE(IsWebAddress(u.downloadURL));
  EXPECT_FALSE(IsWebAddress("file:///tmp/setup.sh"));
  EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
}

// Reads replies that must succeed, then replies that must fail as a whole, and last the conversion
// of other encodings to UTF-8.
TEST(UpdateReply, ReadingAndItsFailures) {
  UpdateRequest request(Settings({}), false, ProgramAndKorv());
  Entry e{"FENRIK", 7, 7, 1};
  e.description = "Caf\xC3\xA9 & more";
  e.guid = "AAAA0000-0000-0000-0000-000000000001";
  const auto map = request.ParseUpdateXml(ReplyXml({e, {"KORV", 7, 5, 0, "true"}}));
  // Updates are grouped by program name, each name holding a list, so the name must be present
  // before at and front are used.
  ASSERT_EQ(map.count("FENRIK"), 1u);
  const ComponentVersionInformation& r = map.at("FENRIK").front();
  EXPECT_EQ(r.version, VersionNumber(7, 7, 1));
  EXPECT_EQ(r.description, "Caf\xC3\xA9 & more");  // UTF-8 arrives as UTF-8
  EXPECT_EQ(r.installationGUID, e.guid);
  // The release date is a point in time, so it is turned back to local time for comparison.
  // tm_year counts from 1900, and a date without a time of day means midnight.
  std::tm local{};
  localtime_r(&r.releaseDate, &local);
  EXPECT_EQ(local.tm_year + 1900, 2026);
  EXPECT_EQ(local.tm_mday, 1);
  EXPECT_EQ(local.tm_hour, 0);
  EXPECT_TRUE(map.at("KORV").front().beta);

  // Element names without regard to case.
  const auto mixed = request.ParseUpdateXml(
      "<softwareupdates><UPDATEENTRY><Program>KORV</Program><Version><Major>1</Major><MINOR>2</MINOR><build>3</build>"
      "</Version><Beta>true</Beta><NFRC>TRUE</NFRC><Description>d</Description><ReleaseDate>2020-1-2-10-11-12"
      "</ReleaseDate><DownloadURL>https://x.example/</DownloadURL></UPDATEENTRY></softwareupdates>");
  // This reply also has month and day with one digit and a full time of day, and it must still
  // yield its entry.
  ASSERT_EQ(mixed.at("KORV").size(), 1u);
  EXPECT_TRUE(mixed.at("KORV")[0].beta);
  EXPECT_FALSE(mixed.at("KORV")[0].nfrc);  // only "true" exactly

  const std::string bad[] = {
      "<SoftwareUpdates><updateEntry>",                                                       // not well-formed
      "<html><body>Not here</body></html>",                                                  // no SoftwareUpdates
      ReplyXml({{"FENRIK", 7, 7, 0, "false", "false", "1969-12-31"}}),                          // before 1970
      ReplyXml({{"FENRIK", 7, 7, 0, "false", "false", "2026-13-01"}}),                          // month 13
      "<SoftwareUpdates><updateEntry><program>FENRIK</program><version><major>1</major><minor>2</minor></version>"
      "<beta>false</beta><nfrc>false</nfrc><description>d</description><releaseDate>2026-01-01</releaseDate>"
      "<downloadURL>https://x.example/</downloadURL></updateEntry></SoftwareUpdates>",  // no build
  };
  // Every one of these ends in XmlParseError, the dates out of range included, so a caller has one
  // type to catch for an unusable reply.
  for (const std::string& text : bad) EXPECT_THROW(request.ParseUpdateXml(text), XmlParseError) << text;

  // The three bytes of the UTF-8 byte order mark are dropped.
  EXPECT_EQ(DecodeReply("\xEF\xBB\xBF<a/>"), "<a/>");
  // The single byte E9 becomes the two bytes C3 A9. The declaration keeps naming ISO-8859-1
  // although the text is UTF-8 afterwards.
  EXPECT_EQ(DecodeReply("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>"),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>");
  // UTF-16 in little-endian order: 2 bytes of mark and 4 characters of 2 bytes make 10. The length
  // is given because the zero bytes would otherwise end the string early.
  EXPECT_EQ(DecodeReply(std::string("\xFF\xFE<\0a\0/\0>\0", 10)), "<a/>");
}

// Runs entries through the reply's XML and the selection together, against an installation of
// FENRIK 7.6.0 with KORV 7.3.0 and 7.4.0.
TEST(UpdateSelection, NewerWantedAndForThisInstallation) {
  auto app = ProgramAndKorv();
  UpdateSettings s = Settings({});
  // With option 1 the three kind flags decide what is offered, which the rows below depend on.
  s.SetNotifyOption(1);
  // Captures the settings by reference and builds a new request for each call, so every selection
  // sees the flags as they are set at that moment.
  const auto select = [&](const std::vector<Entry>& entries) {
    UpdateRequest request(s, false, app);
    return request.SelectUpdates(request.ParseUpdateXml(ReplyXml(entries)));
  };
  struct Case {
    const char* name;
    bool beta, nfrc, release;
    Entry entry;
    bool found;
    std::size_t listed;
  };
  // found says whether a result exists at all and listed how many updates it holds, since a result
  // may exist and be empty. 7.5.9 is older than 7.6.0 despite its higher last part, and an equal
  // version is not offered.
  const Case cases[] = {
      {"newer release", false, false, true, {"FENRIK", 7, 7, 0}, true, 1},
      {"older release", true, true, true, {"FENRIK", 7, 5, 9}, false, 0},
      {"same version", true, true, true, {"FENRIK", 7, 6, 0}, false, 0},
      {"release not wanted", true, true, false, {"FENRIK", 7, 7, 0}, false, 0},
      {"beta wanted", true, false, false, {"FENRIK", 7, 7, 0, "true"}, true, 1},
      {"beta not wanted", false, true, true, {"FENRIK", 7, 7, 0, "true"}, false, 0},
      {"NFRC not wanted", true, false, true, {"FENRIK", 7, 7, 0, "false", "true"}, false, 0},
      {"other program", true, true, true, {"Other", 99, 0, 0}, false, 0},
      // Newer than the records (7.3) but not than the installed KORV (7.4, the primary entry):
      // something was found, nothing is listed.
      {"only a non-primary entry older", true, true, true, {"KORV", 7, 3, 5}, true, 0},
      {"newer KORV", true, true, true, {"KORV", 7, 5, 0}, true, 1},
  };
  for (const Case& c : cases) {
    s.SetNotifyBeta(c.beta);
    s.SetNotifyNFRC(c.nfrc);
    s.SetNotifyRelease(c.release);
    const UpdateResult r = select({c.entry});
    EXPECT_EQ(r.has_value(), c.found) << c.name;
    // Without a result there is no list to measure.
    if (r) {
      EXPECT_EQ(r->size(), c.listed) << c.name;
    }
  }
  // "Everything" offers each kind, whatever the kind flags hold.
  s.SetNotifyOption(0);
  s.SetNotifyBeta(false);
  s.SetNotifyRelease(false);
  // Both the beta and the plain release are offered although their flags are off.
  EXPECT_TRUE(select({{"FENRIK", 7, 7, 0, "true"}}));
  EXPECT_TRUE(select({{"FENRIK", 7, 7, 0}}));

  // Another installation's update is offered only when that installer is not registered.
  Entry other{"FENRIK", 8, 0, 0};
  other.guid = "BBBB0000-0000-0000-0000-000000000009";
  EXPECT_TRUE(select({other}));
  reg::SetAdministratorOverride(true);
  // Registering the other installer is what turns the offer above into a refusal; the entry itself
  // is unchanged.
  reg::CreateKey(reg::Scope::Machine, UninstallKey(other.guid));
  EXPECT_FALSE(select({other}));
  // The other code is still registered here, so this offer depends on the code in the entry and
  // not on what else is installed.
  other.guid = "AAAA0000-0000-0000-0000-000000000001";  // this installation's own code
  EXPECT_TRUE(select({other}));
  reg::DeleteKey(reg::Scope::Machine, UninstallKey("BBBB0000-0000-0000-0000-000000000009"));
}

// Checks the start-up decision on both sides of each limit, with every time passed in as a number
// of seconds.
TEST(StartUpDecision, FrequencyAndTheReminderPeriod) {
  const std::int64_t day = 86400;
  // A fixed moment keeps the rows independent of the clock.
  const std::int64_t now = 1'800'000'000;
  struct Case {
    const char* name;
    int daysNotToRemind;
    std::int64_t dontRemindStart, lastCheck;
    int option, days;
    bool run;
  };
  // Both periods count whole days. 7 days less an hour is 601200 seconds, or 6 whole days of
  // 86400, so the reminder still holds; at 604800 seconds the check runs. A reminder start of 0
  // lies over 20000 days back and has no effect. Option 2 refuses even after 400 days.
  const Case cases[] = {
      {"every start", 7, 0, now, 0, 1, true},
      {"6 d 23 h after don't remind me", 7, now - 7 * day + 3600, now - 30 * day, 0, 1, false},
      {"7 whole days after don't remind me", 7, now - 7 * day, now - 30 * day, 0, 1, true},
      {"reminder days 0 never skip", 0, now, now, 0, 1, true},
      {"reminder days negative never skip", -3, now, now, 0, 1, true},
      {"every 7 days, 6 days gone", 7, 0, now - 6 * day - 3600, 1, 7, false},
      {"every 7 days, 7 days gone", 7, 0, now - 7 * day, 1, 7, true},
      {"never", 7, 0, now - 400 * day, 2, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideStartUpCheck(now, c.daysNotToRemind, c.dontRemindStart, c.lastCheck, c.option, c.days).Run(), c.run)
        << c.name;
}

// The reminder period and the request's time limit outside their ranges are named and their
// defaults used, where the start-up decision and the request read them.
TEST(UpdateSettings, AStoredValueOutsideItsRangeIsNamedAndItsDefaultUsed) {
  struct Case {
    const char* key;
    const char* text;
    const char* defaultText;
  };
  // Each key gets a value below its range and one above it. "0x10" is not accepted as 16 but
  // treated like any other unusable text.
  const Case cases[] = {
      {"DontPromptUpdateDays", "-5", "7"},
      {"DontPromptUpdateDays", "40000", "7"},
      {"DontPromptUpdateDays", "0x10", "7"},
      {"UpdateTimeoutSeconds", "0", "5.000000"},
      {"UpdateTimeoutSeconds", "-1", "5.000000"},
      {"UpdateTimeoutSeconds", "99999", "5.000000"},
  };
  // The readers take their values from the running program's own settings, so the test has to
  // change that shared store and put it back.
  IniFile& store = RunningProgram().m_IniFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    store.SetString(kSettingsSection, c.key, c.text);
    // Clears what earlier rows left behind, so that the lines collected below belong to this row
    // alone.
    ForgetReportedSettings();
    (void)TakeUnreadableSettingLines();
    // All three readers run in every row, though one key is bad at a time; the other must still
    // give its normal value.
    EXPECT_EQ(updater::ReadDontPromptUpdateDays(), 7);
    EXPECT_EQ(updater::DontRemindDaysReader()(7), 7);
    EXPECT_FLOAT_EQ(updater::TimeoutReader()(), 5.0f);
    std::string named;
    // Collected after the readers have run, because reading is what produces the lines.
    for (const std::string& line : TakeUnreadableSettingLines()) named += line + "\n";
    // Restored within the row, so that the next row starts with one bad value and not two.
    store.SetString(kSettingsSection, c.key, c.defaultText);
    // The line must quote the text exactly as stored, so that the user can find it in the
    // settings.
    EXPECT_NE(named.find("The setting " + std::string(c.key) + " in section FENRIK7 holds \"" + c.text + "\""),
              std::string::npos)
        << named;
    // The default appears in its stored form, "5.000000" and not "5".
    EXPECT_NE(named.find(std::string("its default ") + c.defaultText + " is used"), std::string::npos) << named;
  }
}
