#pragma once
// One update request: the query to the update servers, the reading of their XML reply into
// records of available updates, and the choice of those that are newer than what is installed
// and of a kind the user wants to hear about. Built on the user-interface thread, run on a
// worker thread; it uses only its own copy of the settings and the shared, read-only
// description of the installed components.
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/ApplicationVersionInformation.h"
#include "updater/UpdateFetch.h"
#include "updater/UpdateSettings.h"

namespace pugi {
class xml_node;
}

namespace updater {

// One available update as the reply describes it.
struct ComponentVersionInformation {
  std::string program;
  VersionNumber version;
  bool beta = false;
  bool nfrc = false;
  std::time_t releaseDate = 0;  // local midnight of the release day
  std::string downloadURL;
  std::string description;
  std::string installationGUID;  // empty when the reply names none
};

using UpdateList = std::vector<ComponentVersionInformation>;
// Absent: nothing newer was found; present: something newer was found (the list may still be
// empty when only a non-primary entry was older).
using UpdateResult = std::optional<UpdateList>;

// The reply cannot be read.
class XmlParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the list is not empty.
bool HasComponents(const UpdateList& updates);
// The address offered for an update: with "GUID=" and the installation GUID behind it when
// the GUID is enabled, not anonymous, present, and the address is https.
std::string DownloadAddress(const ComponentVersionInformation& update, bool enableGUID, bool anonymousUpdates,
                            const std::optional<Guid>& guid);
// True for the addresses that may be handed to the desktop's browser: http and https.
bool IsWebAddress(const std::string& address);

class UpdateRequest {
 public:
  UpdateRequest(const UpdateSettings& settings, bool manualCheck,
                std::shared_ptr<const ApplicationVersionInformation> application);

  // Asks the servers in their order until one gives a reply that reads; a server that fails
  // (no connection, refused, not 2xx, too large, unreadable) passes to the next. When every
  // server failed, the last failure is raised (UpdateConnectionError or XmlParseError). No
  // servers: nothing found.
  UpdateResult Run() const;
  // Each server address with its query string (the GUID only on https addresses).
  std::vector<std::string> BuildServerUrls() const;
  // The query string, values URL-escaped; empty with anonymous updates.
  std::string BuildUpdateQuery(bool includeGuid = true) const;
  std::map<std::string, UpdateList> ParseUpdateXml(const std::string& text) const;
  UpdateResult SelectUpdates(const std::map<std::string, UpdateList>& updates) const;

  const UpdateSettings& Settings() const { return m_settings; }
  bool IsManualCheck() const { return m_manualCheck; }

 private:
  UpdateSettings m_settings;
  bool m_manualCheck;
  std::shared_ptr<const ApplicationVersionInformation> m_application;
};

// The update file of one address: the reply as UTF-8 (or the encoding its XML declaration
// names), cut after the last "</SoftwareUpdates>".
std::string FetchUpdateFile(const std::string& address, const FetchOptions& options);
// A reply's bytes as UTF-8 text: UTF-8 unless a byte-order mark or the XML declaration says
// otherwise (UTF-16, ISO-8859-1, Windows-1252).
std::string DecodeReply(const std::string& bytes);
ComponentVersionInformation ParseUpdateEntry(const pugi::xml_node& entry);
VersionNumber ParseVersionNumber(const pugi::xml_node& version);

}  // namespace updater
