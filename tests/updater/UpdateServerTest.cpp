// The update checks against web servers on 127.0.0.1 that the tests start: HTTPS with a
// certificate made and trusted for the run, or plain HTTP on the loopback address.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestHttpsServer.h"
#include "UpdaterTestSupport.h"
#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "platform/registry/Registry.h"
#include "updater/StoredUpdateValues.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdateRequest.h"

using namespace updater;
using namespace updater_test;
namespace reg = fenrik::registry;

namespace {

const char* const kPath = "/software/softwareupdates.xml";

class UpdateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DefaultFetchOptions().caFile = server.CaFile();
    DefaultFetchOptions().totalTimeoutSeconds = 20;
  }
  void TearDown() override {
    server.Release();
    DefaultFetchOptions() = FetchOptions{};
  }
  std::string Url(TestHttpsServer& s, const std::string& path = kPath) { return s.BaseUrl() + path; }
  // The query string of the first request that reached the server.
  std::string FirstQuery(TestHttpsServer& s) {
    const auto targets = s.Targets();
    if (targets.empty()) return "";
    const auto q = targets.front().find('?');
    return q == std::string::npos ? "" : targets.front().substr(q);
  }

  TestHttpsServer server;
  ScriptedUserInterface ui;
  ScopedUserInterface scope{ui};
};

Reply Xml(const std::string& body) { return Reply{200, body, {{"Content-Type", "text/xml"}}, false}; }

}  // namespace

TEST_F(UpdateServerTest, NewerProgramAndKorvAreOfferedOlderAreNot) {
  Entry program{"FENRIK", 7, 7, 0};
  program.description = "Caf\xC3\xA9";
  server.SetHandler([&](const std::string&) { return Xml(ReplyXml({program, {"KORV", 7, 5, 0}, {"Other", 99, 0, 0}})); });
  UpdateRequest request(Settings({Url(server)}), false, ProgramAndKorv());
  const UpdateResult newer = request.Run();
  ASSERT_TRUE(newer);
  ASSERT_EQ(newer->size(), 2u);
  EXPECT_EQ((*newer)[0].program, "FENRIK");
  EXPECT_EQ((*newer)[0].description, "Caf\xC3\xA9");
  EXPECT_EQ((*newer)[1].program, "KORV");

  server.SetHandler([&](const std::string&) { return Xml(ReplyXml({{"FENRIK", 7, 5, 0}, {"KORV", 7, 2, 0}})); });
  EXPECT_FALSE(request.Run());
}

TEST_F(UpdateServerTest, AFailingServerPassesToTheNext) {
  TestHttpsServer second;
  second.SetHandler([&](const std::string&) { return Xml(ReplyXml({{"FENRIK", 7, 7, 0}})); });
  DefaultFetchOptions().caFile.clear();
  // Both servers' certificates are trusted for this test.
  const std::string bundle = server.CaFile() + ".both";
  {
    std::ofstream out(bundle);
    for (const std::string& f : {server.CaFile(), second.CaFile()}) out << std::ifstream(f).rdbuf();
  }
  DefaultFetchOptions().caFile = bundle;
  struct Case {
    const char* name;
    Reply first;
  };
  const std::string big(2 << 20, ' ');
  const Case cases[] = {
      {"404", Reply{404, ReplyXml({{"FENRIK", 9, 0, 0}}), {}, false}},
      {"500", Reply{500, "oops", {}, false}},
      {"2 MiB reply", Xml(ReplyXml({{"FENRIK", 9, 0, 0}}) + big)},
      {"2 MiB without length", Reply{200, ReplyXml({{"FENRIK", 9, 0, 0}}) + big, {}, false, false}},
      {"malformed XML", Xml("<SoftwareUpdates><updateEntry>")},
      {"redirect to file:", Reply{302, "", {{"Location", "file:///etc/passwd"}}, false}},
      {"redirect to plain http", Reply{302, "", {{"Location", "http://127.0.0.1:1/x"}}, false}},
  };
  for (const Case& c : cases) {
    server.SetHandler([&](const std::string&) { return c.first; });
    UpdateRequest request(Settings({Url(server), Url(second)}), false, ProgramAndKorv());
    UpdateResult r;
    ASSERT_NO_THROW(r = request.Run()) << c.name;
    ASSERT_TRUE(r) << c.name;
    ASSERT_EQ(r->size(), 1u) << c.name;
    EXPECT_EQ((*r)[0].version, VersionNumber(7, 7, 0)) << c.name;  // the second server's, never the first's
  }
  // The only server failing: the reading failure or the connection failure reaches the caller.
  server.SetHandler([&](const std::string&) { return Xml("<SoftwareUpdates><updateEntry>"); });
  EXPECT_THROW(UpdateRequest(Settings({Url(server)}), false, ProgramAndKorv()).Run(), XmlParseError);
  server.SetHandler([&](const std::string&) { return Xml(ReplyXml({{"FENRIK", 9, 0, 0}}) + big); });
  EXPECT_THROW(UpdateRequest(Settings({Url(server)}), false, ProgramAndKorv()).Run(), UpdateConnectionError);
}

TEST_F(UpdateServerTest, AnUntrustedCertificateIsRefused) {
  server.SetHandler([&](const std::string&) { return Xml(ReplyXml({{"FENRIK", 9, 0, 0}})); });
  TestHttpsServer other;  // its own certificate, not the trusted one
  other.SetHandler([&](const std::string&) { return Xml(ReplyXml({{"FENRIK", 9, 0, 0}})); });
  EXPECT_THROW(UpdateRequest(Settings({Url(other)}), false, ProgramAndKorv()).Run(), UpdateConnectionError);
  EXPECT_TRUE(other.Targets().empty());  // no request was sent over the unverified connection
}

TEST_F(UpdateServerTest, TheQueryCarriesEscapedValuesAndTheGuidOnlyWhenEnabled) {
  server.SetHandler([&](const std::string&) { return Xml(ReplyXml({})); });
  auto app = ProgramAndKorv();
  app->components[0].name = "FENRIK Pro&Co";
  struct Case {
    const char* name;
    bool enableGuid, anonymous;
    bool guidSent;
  };
  const Case cases[] = {{"enabled", true, false, true}, {"disabled", false, false, false}, {"anonymous", true, true, false}};
  for (const Case& c : cases) {
    TestHttpsServer s;
    DefaultFetchOptions().caFile = s.CaFile();
    s.SetHandler([&](const std::string&) { return Xml(ReplyXml({})); });
    UpdateSettings settings = Settings({Url(s)}, c.enableGuid, c.anonymous);
    settings.SetGUID(SampleGuid());
    EXPECT_FALSE(UpdateRequest(settings, true, app).Run()) << c.name;
    const std::string q = FirstQuery(s);
    EXPECT_EQ(q.find("12345678-1234-5678-9abc-def012345678") != std::string::npos, c.guidSent) << c.name << q;
    if (!c.anonymous) {
      EXPECT_EQ(q.rfind("?Component=FENRIK%20Pro%26Co&Version=7.6.0&Component=KORV&Version=7.3.0", 0), 0u) << q;
      EXPECT_NE(q.find("&ManualCheck=1&"), std::string::npos) << q;
    } else {
      EXPECT_EQ(s.Targets().front(), kPath);  // the bare address
    }
  }
  // Plain HTTP on the loopback address is asked, but never with the GUID.
  app->components[0].name = "FENRIK";
  TestHttpsServer plain(false);
  plain.SetHandler([&](const std::string&) { return Xml(ReplyXml({{"FENRIK", 7, 7, 0}})); });
  UpdateSettings settings = Settings({Url(plain)});
  settings.SetGUID(SampleGuid());
  EXPECT_TRUE(UpdateRequest(settings, false, app).Run());
  EXPECT_EQ(FirstQuery(plain).find("GUID"), std::string::npos);
}

TEST_F(UpdateServerTest, StartUpCheckPostsNewerVersionsAndKeepsTheGuidOutOfTheLog) {
  server.SetHandler([&](const std::string&) { return Xml(ReplyXml({{"FENRIK", 7, 7, 0}, {"KORV", 7, 5, 0}})); });
  StoreServers({Url(server), "http://192.0.2.1/software/softwareupdates.xml"});
  try {
    reg::DeleteValue(reg::Scope::Machine, "SOFTWARE\\VARN", "GUID");
  } catch (const reg::RegistryError&) {
  }
  auto mailbox = std::make_shared<UpdateResultMailbox>();
  std::vector<std::unique_ptr<UpdateResult>> posted;
  mailbox->Attach([&](std::unique_ptr<UpdateResult> r) { posted.push_back(std::move(r)); });
  std::vector<std::string> log;
  std::string lastCheck = "2000-01-01";
  // The worker runs at once on this thread, so its outcome is known when the check returns.
  const WorkerStarter now = [](std::unique_ptr<AutomaticCheckParameter> p) { PostUpdateResult(std::move(p)); };
  const auto check = [&](int daysNotToRemind, const std::string& dontRemindDate) {
    return CheckForUpdatesAtStartup(
        ProgramAndKorv(), Settings({}), mailbox, [&](const std::string& d) { lastCheck = d; },
        [&](const std::string&) { return lastCheck; }, [&](int) { return daysNotToRemind; },
        [&](const std::string&) { return dontRemindDate; }, "help@example.org",
        [&](const std::string& t) { log.push_back(t); }, now);
  };
  const UpdateSettings after = check(7, "-1");
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_TRUE(*posted[0]);
  EXPECT_EQ((*posted[0])->size(), 2u);
  ASSERT_TRUE(after.GetGUID());  // created and read back
  EXPECT_EQ(after.GetServers(), std::vector<std::string>{Url(server)});  // the http entry is refused
  EXPECT_EQ(after.GetDontRemindDays(), 7);
  EXPECT_EQ(lastCheck, TodayText());
  // The GUID went to the server, and only its first group into the trace.
  const std::string guid = GuidToString(*after.GetGUID());
  EXPECT_NE(FirstQuery(server).find("&GUID=" + guid), std::string::npos);
  std::string trace;
  for (const std::string& line : log) trace += line + "\n";
  EXPECT_EQ(trace.find(guid), std::string::npos);
  EXPECT_NE(trace.find("Created: " + guid.substr(0, 8) + "-****-"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Refused update server"), std::string::npos);
  EXPECT_NE(trace.find("Calling update worker thread"), std::string::npos);

  // Don't remind me, set today: no request, nothing posted, the last check date kept.
  lastCheck = "2000-01-01";
  const std::size_t requests = server.Targets().size();
  check(7, TodayText());
  EXPECT_EQ(server.Targets().size(), requests);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(lastCheck, "2000-01-01");

  // An older offer: the request runs, nothing is posted.
  server.SetHandler([&](const std::string&) { return Xml(ReplyXml({{"FENRIK", 7, 0, 0}})); });
  check(0, "-1");
  EXPECT_EQ(server.Targets().size(), requests + 1);
  EXPECT_EQ(posted.size(), 1u);

  // A stored date out of range ends the check with an error that is no standard exception.
  EXPECT_THROW(check(7, "1969-05-05"), DateOutOfRange);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
}

TEST_F(UpdateServerTest, ManualCheckOutcomesAndMessages) {
  const std::string support = "help@example.org";
  std::string written;
  const auto run = [&](float timeout, std::vector<UpdateList>* shown = nullptr) {
    ManualCheckHooks hooks;
    hooks.showManager = [&](const UpdateList& l) {
      if (shown) shown->push_back(l);
    };
    return RunManualUpdateCheck(ProgramAndKorv(), Settings({}), [&](const std::string& d) { written = d; }, support,
                                [timeout] { return timeout; }, hooks);
  };
  struct Case {
    const char* name;
    Reply reply;
    ManualCheckOutcome outcome;
    std::string message;
    bool writesDate;
  };
  const Case cases[] = {
      {"updates", Xml(ReplyXml({{"FENRIK", 7, 7, 0}})), ManualCheckOutcome::Updates, "", true},
      {"no updates", Xml(ReplyXml({{"FENRIK", 7, 0, 0}})), ManualCheckOutcome::NoUpdates,
       "No updates available.\n\nCurrent Versions:\nFENRIK 7.6.0\nProject Glass library records up to KORV version: "
       "7.3.0\nInstalled KORV: 7.4.0\n",
       true},
      {"unreadable", Xml("<SoftwareUpdates"), ManualCheckOutcome::Failed, ReadErrorText(support), false},
      {"not found", Reply{404, "", {}, false}, ManualCheckOutcome::Failed, ConnectionErrorText(support), false},
  };
  StoreServers({Url(server)});
  for (const Case& c : cases) {
    ui.calls.clear();
    written.clear();
    server.SetHandler([&](const std::string&) { return c.reply; });
    std::vector<UpdateList> shown;
    EXPECT_EQ(run(20.0f, &shown), c.outcome) << c.name;
    const auto boxes = ui.CallsOf("MessageBox");
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.empty()) << c.name;
      ASSERT_EQ(shown.size(), 1u) << c.name;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes[0].text, c.message) << c.name;
      EXPECT_EQ(boxes[0].title, c.outcome == ManualCheckOutcome::NoUpdates ? "VARN Updates" : "VARN Updates Error");
    }
    EXPECT_EQ(!written.empty(), c.writesDate) << c.name;
  }

  // No server at all, and an http entry that is refused.
  ui.calls.clear();
  StoreServers({});
  EXPECT_EQ(run(5.0f), ManualCheckOutcome::NoServers);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, ServerListProblemText(support));
  ui.calls.clear();
  StoreServers({"http://updates.example.org/software/softwareupdates.xml"});
  EXPECT_EQ(run(5.0f), ManualCheckOutcome::NoServers);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_NE(ui.CallsOf("MessageBox")[0].text.find("http://updates.example.org/software"), std::string::npos);
}

TEST_F(UpdateServerTest, ATimedOutManualCheckDropsItsLateResult) {
  server.SetHandler([&](const std::string&) {
    Reply r = Xml(ReplyXml({{"FENRIK", 7, 7, 0}}));
    r.neverAnswer = true;
    return r;
  });
  StoreServers({Url(server)});
  std::string written;
  int managers = 0;
  ManualCheckHooks hooks;
  hooks.showManager = [&](const UpdateList&) { ++managers; };
  std::weak_ptr<ManualCheckJob> late;
  hooks.wait = [&](ManualCheckJob& job, std::chrono::milliseconds timeout) {
    late = std::weak_ptr<ManualCheckJob>(job.shared_from_this());
    return job.WaitFor(timeout);
  };
  EXPECT_EQ(RunManualUpdateCheck(ProgramAndKorv(), Settings({}), [&](const std::string& d) { written = d; },
                                 "help@example.org", [] { return 0.5f; }, hooks),
            ManualCheckOutcome::TimedOut);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text.rfind("Timed out (0.5 seconds) trying to get updates", 0), 0u);
  EXPECT_TRUE(written.empty());
  // The worker still holds the job; once the server answers it finishes into it, and the job
  // goes away with the worker. Nothing is shown.
  std::shared_ptr<ManualCheckJob> job = late.lock();
  ASSERT_TRUE(job);
  EXPECT_FALSE(job->Finished());
  server.Release();
  EXPECT_TRUE(job->WaitFor(std::chrono::seconds(60)));
  EXPECT_TRUE(job->Result());
  EXPECT_TRUE(job->Error().empty());
  job.reset();
  for (int i = 0; i < 600 && !late.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(late.expired());
  EXPECT_EQ(managers, 0);
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
}
