#pragma once
// The program's settings store: sections of keys with text values, loaded from an INI file and
// written back to it. Section names and keys compare without regard to the case of ASCII
// letters; a key keeps the case in which it was first stored. Typed getters store their
// default when the key is missing, so the file written at exit lists every setting asked for.
//
// File format: "[name]" header lines; "key=value" entries (untrimmed, split at the first
// '='); a line without '=' is an entry whose key and value are the whole line; CR characters
// are removed on reading and lines end in CR LF on writing; sections and keys are written in
// case-insensitive order. Lines before the first header are kept in an unnamed section ("")
// that is written back first, without a header line, so nothing is lost. Text is UTF-8; a line
// that is not valid UTF-8 is read as Windows-1252.
//
// The store is safe to use from several threads (the log writer reads its size cap from it).
#include <map>
#include <mutex>
#include <string>

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class IniFile {
 public:
  using Section = std::map<std::string, std::string, CaseInsensitiveLess>;

  IniFile();
  explicit IniFile(const std::string& path);  // reads the file; a missing file gives an empty store
  ~IniFile();                                 // saves to the file name
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Replaces all sections and the file name with the contents of path.
  void Load(const std::string& path);
  // Writes the whole store to the file name (nothing when the file holds it already); true on
  // success. On failure the file is left as it was and the cause goes into why.
  bool Save(std::string* why = nullptr);

  const std::string& GetFileName() const { return m_fileName; }
  // A copy of the section (created empty when missing).
  Section GetSection(const std::string& section);
  bool HasKey(const std::string& section, const std::string& key) const;

  // Getters parse the stored text; they throw std::invalid_argument ("invalid stoi argument")
  // or std::out_of_range ("stoi argument out of range") and the stof/stod equivalents.
  int GetInt(const std::string& section, const std::string& key, int defaultValue);
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& defaultValue);
  float GetFloat(const std::string& section, const std::string& key, float defaultValue);
  double GetDouble(const std::string& section, const std::string& key, double defaultValue);

  void SetInt(const std::string& section, const std::string& key, int value);
  void SetString(const std::string& section, const std::string& key, const std::string& value);
  void SetFloat(const std::string& section, const std::string& key, float value);
  void SetDouble(const std::string& section, const std::string& key, double value);

  // The text parsers of the getters, exposed for callers that bind a setting of their own.
  static int ParseInt(const std::string& text);
  static float ParseFloat(const std::string& text);
  static double ParseDouble(const std::string& text);
  // "%f" in the C locale (six decimals), whatever the process locale.
  static std::string FormatFixed6(double value);
  // The bytes of a settings file with each of its line ends made one line feed: a line feed,
  // carriage returns before one (CR LF, CR CR LF), and each carriage return alone.
  static std::string WithLineFeeds(const std::string& bytes);

 private:
  Section& SectionLocked(const std::string& section);
  std::string& ValueWithDefault(const std::string& section, const std::string& key,
                                const std::string& defaultText);
  void ReadLocked(const std::string& path);

  mutable std::mutex m_mutex;
  std::map<std::string, Section, CaseInsensitiveLess> m_sections;
  std::string m_fileName;
  std::string m_currentSection;
};
