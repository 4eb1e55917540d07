/*
 * Asks the update servers for an XML reply and picks the offers that are newer than the installed
 * components. Run drives the path: BuildServerUrls joins each address with the query,
 * FetchUpdateFile downloads and decodes the reply, ParseUpdateXml groups its entries by program
 * name, and SelectUpdates compares them with the local versions. A reply that cannot be read
 * travels as XmlParseError, which Run treats like a failed connection by trying the next server.
 * The methods are const and share only the settings copy and the component description.
 */
#include "updater/UpdateRequest.h"

#include <pugixml.hpp>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/archive/TextCodec.h"
#include "updater/FenrikVersionInfo.h"
#include "updater/UpdateCheck.h"

namespace updater {

namespace {

// Looks at direct children only and takes the first match. The empty node returned otherwise tests
// false, and FirstText turns it into an XmlParseError, so callers can nest the two without a
// check.
pugi::xml_node ChildIgnoreCase(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && strcasecmp(child.name(), name) == 0) return child;
  return {};
}

pugi::xml_node FirstElementIgnoreCase(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (strcasecmp(child.name(), name) == 0) return child;
    // Searches depth first in document order, so the contents of one child are searched before its
    // next sibling.
    if (pugi::xml_node inner = FirstElementIgnoreCase(child, name)) return inner;
  }
  return {};
}

// The first text of an element; XmlParseError when the element or its text is missing.
std::string FirstText(const pugi::xml_node& node, const char* message) {
  if (!node) throw XmlParseError(message);
  // Text is returned untrimmed. The default parse options drop text that is only white space, so
  // such an element counts as having no text and raises the error.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
  throw XmlParseError(message);
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 0x7F can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The encoding named by the XML declaration at the start of the text, lower-cased.
std::string DeclaredEncoding(const std::string& bytes) {
  if (bytes.compare(0, 5, "<?xml") != 0) return "";
  const auto end = bytes.find("?>");
  // Without a closing "?>" only the first 256 bytes are searched, so a damaged reply is not
  // scanned to its end.
  const std::string declaration = bytes.substr(0, end == std::string::npos ? std::min<std::size_t>(bytes.size(), 256) : end);
  const auto at = declaration.find("encoding");
  if (at == std::string::npos) return "";
  const auto quote = declaration.find_first_of("\"'", at);
  if (quote == std::string::npos) return "";
  // The closing quote must be of the same kind as the opening one: encoding='ISO-8859-1' yields
  // "iso-8859-1".
  const auto close = declaration.find(declaration[quote], quote + 1);
  if (close == std::string::npos) return "";
  return Lower(declaration.substr(quote + 1, close - quote - 1));
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Latin-1 codes equal the Unicode code points, so two UTF-8 bytes are enough: 0xE9 becomes
      // 0xC0 | 3 = 0xC3 followed by 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::string& bytes, std::size_t start, bool bigEndian) {
  std::u16string units;
  // Begins at start to skip the byte-order mark; an odd last byte forms no unit and is dropped.
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
  }
  return fenrik::text::Utf16ToUtf8(units);
}

// A reply's local-midnight release date; XmlParseError when out of range or not convertible.
std::time_t ReleaseDate(const std::string& text) {
  const DateInfo d = ParseDate(text);
  if (!d.valid || d.year < 1970 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) throw XmlParseError("date");
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  // A negative value lets mktime work out whether daylight saving time applies on that day; a
  // fixed 0 could shift the result by an hour in summer.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) throw XmlParseError("date");
  return t;
}

}  // namespace

bool HasComponents(const UpdateList& updates) { return !updates.empty(); }

std::string DownloadAddress(const ComponentVersionInformation& update, bool enableGUID, bool anonymousUpdates,
                            const std::optional<Guid>& guid) {
  std::string address = update.downloadURL;
  if (enableGUID && !anonymousUpdates && guid && CheckServerAddress(address) == ServerAddressKind::Https)
    address += (address.find('?') == std::string::npos ? "?GUID=" : "&GUID=") + GuidToString(*guid);
  return address;
}

bool IsWebAddress(const std::string& address) {
  const std::string lower = Lower(address.substr(0, 8));
  return (lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0) && !AddressHost(address).empty();
}

// Byte-order marks are tested first and outrank the declaration, which in UTF-16 would not match
// the single-byte "<?xml" anyway. A reply naming an encoding not listed here is returned
// unchanged.
std::string DecodeReply(const std::string& bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return Utf16ToUtf8(bytes, 2, false);
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return Utf16ToUtf8(bytes, 2, true);
  const std::string encoding = DeclaredEncoding(bytes);
  if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "latin-1") return Latin1ToUtf8(bytes);
  if (encoding == "windows-1252" || encoding == "cp1252") return fenrik::text::Windows1252ToUtf8(bytes);
  return bytes;
}

std::string FetchUpdateFile(const std::string& address, const FetchOptions& options) {
  std::string text = DecodeReply(HttpGet(address, options));
  const auto end = text.rfind("</SoftwareUpdates>");
  // Drops whatever follows the closing tag so that it does not reach the parser. The tag is
  // matched in exact case; when it is not found, the text stays whole.
  if (end != std::string::npos) text.resize(end + std::char_traits<char>::length("</SoftwareUpdates>"));
  return text;
}

VersionNumber ParseVersionNumber(const pugi::xml_node& version) {
  int parts[3] = {0, 0, 0};
  const char* names[3] = {"major", "minor", "build"};
  // All three elements must be present and hold whole numbers, or the version is refused. A minus
  // sign is accepted, so -1 in each part yields the highest possible version.
  for (int i = 0; i < 3; ++i) {
    const std::string text = FirstText(ChildIgnoreCase(version, names[i]), "version number parsing");
    if (!ParseWholeInt(text, parts[i])) throw XmlParseError("version number parsing");
  }
  return VersionNumber(parts[0], parts[1], parts[2]);
}

// Every element except installationGUID is required. One bad entry raises an error that
// ParseUpdateXml does not absorb, so the whole reply is given up and Run moves on to the next
// server.
ComponentVersionInformation ParseUpdateEntry(const pugi::xml_node& entry) {
  const char* const message = "version information pareing";
  try {
    ComponentVersionInformation r;
    r.program = FirstText(ChildIgnoreCase(entry, "program"), message);
    const pugi::xml_node version = ChildIgnoreCase(entry, "version");
    if (!version) throw XmlParseError(message);
    r.version = ParseVersionNumber(version);
    // Only the exact text "true" sets the flag. Other text, such as "True" or "1", means false,
    // while a missing element is an error.
    r.beta = FirstText(ChildIgnoreCase(entry, "beta"), message) == "true";
    r.nfrc = FirstText(ChildIgnoreCase(entry, "nfrc"), message) == "true";
    r.description = FirstText(ChildIgnoreCase(entry, "description"), message);
    r.releaseDate = ReleaseDate(FirstText(ChildIgnoreCase(entry, "releaseDate"), message));
    r.downloadURL = FirstText(ChildIgnoreCase(entry, "downloadURL"), message);
    // An installationGUID without text names no installation.
    if (const pugi::xml_node guid = ChildIgnoreCase(entry, "installationGUID")) {
      for (pugi::xml_node child = guid.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
          r.installationGUID = child.value();
          break;
        }
    }
    return r;
  } catch (const std::exception&) {
    // Replaces the inner messages, such as the one for a bad date, so that a failed entry is
    // reported with one text whatever its cause.
    throw XmlParseError(message);
  }
}

// A null application is allowed: the query then carries no components, and SelectUpdates finds
// nothing.
UpdateRequest::UpdateRequest(const UpdateSettings& settings, bool manualCheck,
                             std::shared_ptr<const ApplicationVersionInformation> application)
    : m_settings(settings), m_manualCheck(manualCheck), m_application(std::move(application)) {}

// The order is fixed: one Component and Version pair per installed version, then the choices, the
// GUID if permitted, and the check's own data. An example is
// "?Component=A&Version=7.1.0&Beta=0&NFRC=0&CheckFrequency=1...".
std::string UpdateRequest::BuildUpdateQuery(bool includeGuid) const {
  const UpdateSettings& s = m_settings;
  if (s.GetAnonymousUpdates()) return "";
  std::string query;
  const auto add = [&query](const char* key, const std::string& value) {
    query += query.empty() ? "?" : "&";
    query += key;
    query += "=";
    query += EscapeQueryValue(value);
  };
  if (m_application)
    for (const LocalComponent& component : m_application->GetComponents())
      for (const LocalVersion& entry : component.versions) {
        add("Component", component.name);
        add("Version", entry.version.ToString());
      }
  add("Beta", s.GetNotifyBeta() ? "1" : "0");
  add("NFRC", s.GetNotifyNFRC() ? "1" : "0");
  const int option = s.GetFrequencyOption();
  // Folds option and days into one value: 0 for every start, the number of days for option 1, and
  // -1 for never. An unknown option is sent as an empty value.
  add("CheckFrequency", option == 0 ? "0" : option == 1 ? std::to_string(s.GetFrequencyDays()) : option == 2 ? "-1" : "");
  if (includeGuid && s.GetEnableGUID() && s.GetGUID()) add("GUID", GuidToString(*s.GetGUID()));
  add("ManualCheck", m_manualCheck ? "1" : "0");
  // Before the start-up check has set the reminder period, the default period is sent.
  add("DontRemindNumberOfDays", std::to_string(s.GetDontRemindDays().value_or(7)));
  return query;
}

std::vector<std::string> UpdateRequest::BuildServerUrls() const {
  std::vector<std::string> urls;
  for (const std::string& server : m_settings.GetServers()) {
    // The GUID travels only where the connection is encrypted.
    std::string query = BuildUpdateQuery(CheckServerAddress(server) == ServerAddressKind::Https);
    if (!query.empty() && server.find('?') != std::string::npos) query[0] = '&';
    urls.push_back(server + query);
  }
  return urls;
}

std::map<std::string, UpdateList> UpdateRequest::ParseUpdateXml(const std::string& text) const {
  try {
    pugi::xml_document doc;
    // The encoding is fixed to UTF-8 because DecodeReply has already converted the text, while its
    // declaration may still name the old encoding.
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
      int line = 1, column = 1;
      for (std::ptrdiff_t i = 0; i < parsed.offset && i < static_cast<std::ptrdiff_t>(text.size()); ++i) {
        if (text[static_cast<std::size_t>(i)] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
      throw XmlParseError(std::string(parsed.description()) + " Line: " + std::to_string(line) +
                          " Column: " + std::to_string(column));
    }
    const pugi::xml_node root = FirstElementIgnoreCase(doc, "SoftwareUpdates");
    if (!root) throw XmlParseError("First Tag not found Line: 0 Column: 0");
    std::map<std::string, UpdateList> updates;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
      // Other elements are skipped, so a reply without entries gives an empty map and no error.
      if (child.type() != pugi::node_element || strcasecmp(child.name(), "updateEntry") != 0) continue;
      ComponentVersionInformation record = ParseUpdateEntry(child);
      // Entries of one program keep their order in the reply. The map key is copied from the
      // record before push_back moves it away.
      updates[record.program].push_back(std::move(record));
    }
    return updates;
  } catch (const XmlParseError&) {
    // This handler must stand before the general one, which would replace the detailed message.
    throw;
  } catch (const std::exception&) {
    throw XmlParseError("xmlParser error");
  }
}

// An absent result and an empty list differ. With a primary version 7.5, a second version 7.3 and
// an offer of 7.4, only the second is older: something was found, yet the list stays empty.
UpdateResult UpdateRequest::SelectUpdates(const std::map<std::string, UpdateList>& updates) const {
  const UpdateSettings& s = m_settings;
  // "Everything" lets every kind through, whatever the kind boxes hold.
  const bool everything = s.GetNotifyOption() == 0;
  bool found = false;
  UpdateList result;
  if (!m_application) return std::nullopt;
  for (const LocalComponent& component : m_application->GetComponents()) {
    const auto list = updates.find(component.name);
    if (list == updates.end()) continue;
    for (const ComponentVersionInformation& r : list->second) {
      for (std::size_t i = 0; i < component.versions.size(); ++i) {
        const LocalVersion& e = component.versions[i];
        // A beta needs the beta box and an NFRC update the NFRC box; one that is both needs both.
        // The release box counts only for updates that are neither.
        const bool wanted = everything || ((!r.beta || s.GetNotifyBeta()) && (!r.nfrc || s.GetNotifyNFRC()) &&
                                           (r.beta || r.nfrc || s.GetNotifyRelease()));
        const bool newer = e.version < r.version;
        // With checkInstallation set, an update must name this entry's product code or a product
        // that is not installed. One that belongs to another installed product is passed over.
        const bool concerns = !e.checkInstallation || r.installationGUID == e.installerProductCode ||
                              !IsProductInstalled(r.installationGUID);
        if (wanted && newer && concerns) {
          found = true;
          // Only the primary index adds to the list, so an offer enters at most once per component
          // however many of its versions are older.
          if (static_cast<int>(i) == component.primaryIndex) result.push_back(r);
        }
      }
    }
  }
  if (!found) return std::nullopt;
  return result;
}

UpdateResult UpdateRequest::Run() const {
  const std::vector<std::string> urls = BuildServerUrls();
  const FetchOptions options = DefaultFetchOptions();
  std::exception_ptr lastFailure;
  for (const std::string& url : urls) {
    try {
      const std::string text = FetchUpdateFile(url, options);
      // An empty reply counts as an answer: the search ends with nothing found and later servers
      // are not asked.
      if (text.empty()) return std::nullopt;
      return SelectUpdates(ParseUpdateXml(text));
    } catch (const UpdateConnectionError&) {
      // Keeps the exception beyond its handler; a later failure replaces it. Exceptions of types
      // not caught here leave Run at once.
      lastFailure = std::current_exception();
    } catch (const XmlParseError&) {
      lastFailure = std::current_exception();
    }
  }
  // Reached only when no server gave an answer, so an earlier failure is forgotten as soon as a
  // later server succeeds.
  if (lastFailure) std::rethrow_exception(lastFailure);
  return std::nullopt;
}

}  // namespace updater
