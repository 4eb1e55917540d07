#pragma once
// The range of every numeric setting, in one table: the values each may hold, its default, and
// what a value outside the range leads to. Most settings are named and replaced by their
// default (the program goes on with it); the cellular-shade generator's settings refuse the
// calculation that reads them instead, since their default would not be what the user asked
// for. Numbers are read strictly: the whole text (blanks around it aside) must be the number,
// whole numbers in decimal digits only (no hexadecimal, no exponent, no fraction), reals
// finite. A settings file must be text: one of NUL bytes (UTF-16) or other control characters
// (random bytes) is refused whole.
#include <optional>
#include <string>
#include <vector>

enum class SettingKind {
  Whole,  // a whole number within [low, high]
  Flag,   // a whole number: 0 off, any other on
  Real,   // a finite number within the range
};

enum class SettingFault {
  Replaced,  // named, and its default used
  Refused,   // named, and the work that reads it refused
};

struct SettingRange {
  const char* section;
  const char* key;
  SettingKind kind;
  double low;
  double high;
  bool lowExcluded;  // more than low, rather than at least low
  const char* defaultText;
  SettingFault fault;
};

// The table, in the order of the settings file's catalogue.
const std::vector<SettingRange>& AllSettingRanges();
// The entry of section and key (both without regard to the case of ASCII letters), or null.
const SettingRange* FindSettingRange(const std::string& section, const std::string& key);

// "a whole number from 0 to 8", "a number more than 0 and at most 100000", "a whole number
// (0 off, any other value on)", "a finite number".
std::string DescribeSettingRange(const SettingRange& range);

// The value of text under the range: nullopt when it is not a number of its kind (strictly)
// or lies outside the range. readable tells the two apart (true: a number, but outside).
std::optional<double> SettingValueInRange(const SettingRange& range, const std::string& text,
                                          bool* readable = nullptr);

// Whole text as a decimal whole number (leading and trailing blanks allowed, one sign), or
// nullopt; "4abc", "0x10", "1e3", "3.0" and "" are not.
std::optional<long long> StrictWholeNumber(const std::string& text);
// Whole text as a finite decimal number (blanks around it allowed), or nullopt; "nan", "inf",
// "1e999" and "0x1p3" are not.
std::optional<double> StrictRealNumber(const std::string& text);

// The message for a stored text its range does not take, for a setting that is replaced:
// "The setting K in section S holds "T", which cannot be read; its default D is used. It
// takes R." (or "..., which is outside its range; ...").
std::string SettingReplacedMessage(const SettingRange& range, const std::string& text,
                                   const std::string& defaultText);
// For a setting whose value refuses the work that reads it: "The setting K in section S holds
// "T", which is not R; <what>." what says what is refused.
std::string SettingRefusedMessage(const SettingRange& range, const std::string& text, const std::string& what);

// Why the file at path is not a settings file ("" when it is text, or cannot be read at all).
std::string SettingsFileProblem(const std::string& path);

// What the cellular-shade generator makes of a text of the setting HoneycombLvxScatRayCount,
// for every caller: the count it is run with, where a whole number from 1 to below
// kMinHoneycombRayCount (base/HoneycombRayFloor.h) is taken up to that floor (*raised then
// true), or nullopt for a text the setting's range does not take (not a whole number, 0 or
// less, above the maximum), which refuses the generation by name.
std::optional<int> HoneycombRayCountOf(const std::string& text, bool* raised = nullptr);
// The message naming a text taken up to the floor, "" for any other text: "The setting
// HoneycombLvxScatRayCount in section FENRIK7 holds "1000", fewer than 2000 rays, ...; 2000 is
// used."
std::string HoneycombRayCountRaisedMessage(const std::string& text);
// The running program's setting as HoneycombRayCountOf takes it; its default (the floor) when
// it is not stored.
std::optional<int> HoneycombRayCountSetting(bool* raised = nullptr);
// The same, or the default when the setting is refused, without a word: the generator reads
// the setting again and refuses it by name.
int HoneycombRayCountOrDefault();
