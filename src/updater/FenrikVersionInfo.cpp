/*
 * Gathers installed versions from built-in constants, the Source texts of glass records and the
 * registry. Refresh() builds a new list and moves it into place under the mutex, and
 * GetComponents() copies it out, so the list is empty until Refresh() has run. The database and
 * registry readers turn missing data and standard exceptions into 0.0.0, nothing or false, so one
 * unreadable source does not stop the others. ToString() then prints 0.0.0 as not installed.
 */
#include "updater/FenrikVersionInfo.h"

#include <exception>

#include "base/Preferences.h"
#include "database/F5Database.h"
#include "platform/Version.h"
#include "platform/dao/DaoRecordset.h"
#include "updater/RegistryKey.h"
#include "updater/StoredUpdateValues.h"

namespace reg = fenrik::registry;
using updater::LocalComponent;
using updater::LocalVersion;
using updater::VersionNumber;

namespace {

const char* const kUninstallRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char* const kKorvKey = "Software\\VARN\\KORV";

// A value of another type counts as missing, so a number stored as text gives nothing.
std::optional<std::uint32_t> ReadNumber(reg::Scope root, const std::string& key, const std::string& name) {
  const auto value = reg::GetValue(root, key, name);
  if (!value || value->type != reg::ValueType::Number) return std::nullopt;
  return value->number;
}

}  // namespace

std::vector<LocalComponent> FenrikVersionInfo::GetComponents() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_components;
}

void FenrikVersionInfo::Refresh() {
  // The edition suffix of this program is empty: its name is "FENRIK" and its installation is
  // checked.
  std::vector<LocalComponent> components;
  components.push_back({"FENRIK", {{GetProgramVersion(), "FENRIK", updater::ProgramProductCode(), 1}}, 0});
  const std::string korvCode = updater::KorvProductCode();
  // The primary index 1 picks the second entry, the installed version. The version found in the
  // glass records is listed beside it but is not the primary one.
  components.push_back({"KORV",
                        {{GetKorvRecordsVersion(), "Project Glass library records up to KORV version:", korvCode, 1},
                         {updater::ReadKorvVersion(), "Installed KORV:", korvCode, 1}},
                        1});
  const std::string lumivexCode = updater::LumivexProductCode();
  // The empty build name leaves the third part at 0. This component is left out when its version
  // cannot be read, whereas KORV is listed even at 0.0.0.
  if (const auto lumivex = updater::ReadUninstallVersion(reg::Scope::Machine, updater::UninstallKey(lumivexCode),
                                                         "VersionMajor", "VersionMinor", ""))
    components.push_back({"LumivexForFENRIK", {{*lumivex, "Lumivex for FENRIK:", lumivexCode, 1}}, 0});
  // The lock is taken only after the database and registry reads, so a thread in GetComponents()
  // waits no longer than the move takes.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_components = std::move(components);
}

VersionNumber FenrikVersionInfo::GetProgramVersion() {
  return VersionNumber(fenrik_version::kMajor, fenrik_version::kMinor, fenrik_version::kPatch);
}

VersionNumber FenrikVersionInfo::GetKorvRecordsVersion() {
  try {
    CF5Database& db = GetMainDatabase();
    if (!db.IsOpen()) return {};
    fenrik::dao::DaoRecordset rs(&db);
    // Grouping returns each distinct Source once, which keeps the list short however many glass
    // records share a text.
    rs.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, "SELECT Glass.Source FROM Glass GROUP BY Glass.Source");
    std::vector<std::string> sources;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const auto value = rs.GetFieldValue(0);
      if (!value.IsNull()) sources.push_back(value.AsString());
    }
    rs.Close();
    return MaxKorvSourceVersion(sources);
  } catch (const std::exception&) {
    return {};
  }
}

// Whatever stands before the marker is ignored: a Source ending in "KORV v9.1" leaves "9.1", which
// gives 9 and 1 and so 9.1.0. A text without the marker, without a point or with parts that do not
// parse is passed over, and the search goes on with the next one.
VersionNumber FenrikVersionInfo::MaxKorvSourceVersion(const std::vector<std::string>& sources) {
  VersionNumber best;
  for (const std::string& source : sources) {
    const auto at = source.find("KORV v");
    if (at == std::string::npos) continue;
    // 6 is the length of the marker "KORV v" and must change with it.
    const std::string rest = source.substr(at + 6);
    const auto point = rest.find('.');
    if (point == std::string::npos) continue;
    int major = 0, minor = 0;
    if (!updater::ParseWholeInt(rest.substr(0, point), major) ||
        !updater::ParseWholeInt(rest.substr(point + 1), minor))
      continue;
    const VersionNumber candidate(major, minor, 0);
    if (best < candidate) best = candidate;
  }
  return best;
}

namespace updater {

std::string UninstallKey(const std::string& productCode) { return std::string(kUninstallRoot) + "{" + productCode + "}"; }

// A missing key, a value that is not text and a standard exception while reading all lead to the
// uninstall entry instead.
VersionNumber ReadKorvVersion() {
  try {
    const OpenedRegistryKey open = OpenRegistryKey(reg::Scope::Machine, kKorvKey, RegistryKeyAccess::QueryValue);
    if (!open.key) return ReadKorvUninstallVersion();
    const auto value = open.key->GetValue("KORV_Version");
    if (!value || value->type != reg::ValueType::String) return ReadKorvUninstallVersion();
    // The value is read into a buffer of 64 bytes.
    const std::vector<int> numbers = SplitString(value->text.substr(0, 63), ".");
    if (numbers.size() < 2) return {};
    return VersionNumber(numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 0);
  } catch (const std::exception&) {
    return ReadKorvUninstallVersion();
  }
}

// The two numbers are not treated alike: without a major there is no version, but a missing minor
// counts as 0, so a major of 9 alone gives 9.0.0.
VersionNumber ReadKorvUninstallVersion() {
  try {
    const std::string key = UninstallKey(KorvProductCode());
    if (!reg::KeyExists(reg::Scope::Machine, key)) return {};
    const auto major = ReadNumber(reg::Scope::Machine, key, "VersionMajor");
    if (!major) return {};
    const auto minor = ReadNumber(reg::Scope::Machine, key, "VersionMinor");
    return VersionNumber(static_cast<int>(*major), static_cast<int>(minor.value_or(0)), 0);
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<VersionNumber> ReadUninstallVersion(reg::Scope root, const std::string& subKey, const std::string& majorName,
                                                  const std::string& minorName, const std::string& buildName) {
  try {
    if (!reg::KeyExists(root, subKey)) return std::nullopt;
    std::uint32_t parts[3] = {0, 0, 0};
    const std::string* names[3] = {&majorName, &minorName, &buildName};
    // The major is read even if its name is empty; only the later names may be left out. Unlike in
    // ReadKorvUninstallVersion, a named value that is missing voids the whole result. Values 2 and
    // 5 with an empty build name give 2.5.0.
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && names[i]->empty()) continue;
      const auto number = ReadNumber(root, subKey, *names[i]);
      if (!number) return std::nullopt;
      parts[i] = *number;
    }
    return VersionNumber(static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Only the existence of the key counts, not its values. A store that throws a standard exception
// is reported as not installed.
bool IsProductInstalled(const std::string& productCode) {
  try {
    return reg::KeyExists(reg::Scope::Machine, UninstallKey(productCode));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace updater

// Each entry ends with a line break, so the texts of several components can be joined directly.
// The label "Installed KORV:" at 0.0.0 gives "Installed KORV: Not Installed".
std::string updater::LocalComponent::ToString() const {
  std::string text;
  for (const LocalVersion& v : versions) {
    if (v.version == VersionNumber(0, 0, 0)) text += v.label + " Not Installed\n";
    else text += v.label + " " + v.version.ToString() + "\n";
  }
  return text;
}
