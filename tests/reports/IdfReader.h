/*
 * Splits IDF text into objects made of plain strings and offers lookups over them that ignore
 * case. ParseIdf first removes comments, then cuts the rest at separators, recording odd fields in
 * errors without dropping their object. Numbers stay text until Number converts them.
 */
#pragma once
// A small reader of IDF text for the tests: "!" starts a comment to the end of the line, ","
// separates fields and ";" ends an object. Each object keeps its fields trimmed, the first being
// the object's class.
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace idftest {

// ParseIdf stores at least one field per object, which Class() relies on. Name() and Number()
// throw when their field is absent.
struct IdfObject {
  std::vector<std::string> fields;
  const std::string& Class() const { return fields.front(); }
  const std::string& Name() const { return fields.at(1); }
  // Text that does not begin with a number gives 0, so test with IsNumber where that matters.
  double Number(std::size_t i) const { return std::strtod(fields.at(i).c_str(), nullptr); }
};

struct IdfFile {
  std::vector<IdfObject> objects;
  std::vector<std::string> errors;  // what does not parse

  // Returns the first match, or null. The pointer goes into objects and is lost if that vector
  // grows.
  const IdfObject* Find(const std::string& cls, const std::string& name) const {
    for (const IdfObject& o : objects)
      if (Lower(o.Class()) == Lower(cls) && o.fields.size() > 1 && Lower(o.Name()) == Lower(name)) return &o;
    return nullptr;
  }
  std::vector<const IdfObject*> All(const std::string& cls) const {
    std::vector<const IdfObject*> out;
    for (const IdfObject& o : objects)
      if (Lower(o.Class()) == Lower(cls)) out.push_back(&o);
    return out;
  }
  bool HasName(const std::vector<std::string>& classes, const std::string& name) const {
    for (const std::string& c : classes)
      if (Find(c, name)) return true;
    return false;
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
};

inline bool IsNumber(const std::string& f) {
  if (f.empty()) return false;
  char* end = nullptr;
  std::strtod(f.c_str(), &end);
  // The whole text must be used up: "1e-3" is a number, "3 mm" is not.
  return end && *end == '\0';
}

// A field is empty, a number, or a name of letters, digits, blanks and "_-.:()/%".
inline bool FieldParses(const std::string& f) {
  if (f.empty() || IsNumber(f)) return true;
  for (unsigned char c : f)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ' ' || c == ':' || c == '(' || c == ')' ||
          c == '/' || c == '%' || c >= 0x80))
      return false;
  return true;
}

inline IdfFile ParseIdf(const std::string& text) {
  IdfFile file;
  std::string body;
  bool comment = false;
  for (char c : text) {
    if (c == '!') comment = true;
    if (c == '\n') comment = false;
    // A line end becomes a blank, even after a comment, so words on neighbouring lines do not
    // join.
    if (!comment) body.push_back(c == '\r' || c == '\n' ? ' ' : c);
  }
  IdfObject current;
  std::string field;
  const auto trim = [](const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
  };
  for (char c : body) {
    if (c == ',' || c == ';') {
      current.fields.push_back(trim(field));
      field.clear();
      if (c == ';') {
        for (const std::string& f : current.fields)
          if (!FieldParses(f)) file.errors.push_back(current.fields.front() + ": field \"" + f + "\"");
        file.objects.push_back(current);
        current = IdfObject{};
      }
    } else {
      field.push_back(c);
    }
  }
  // An object without its closing ";" is reported here and not stored.
  if (!trim(field).empty() || !current.fields.empty()) file.errors.push_back("text after the last object: " + trim(field));
  return file;
}

}  // namespace idftest
