/*
 * Takes the current glazing system's name and ID from the engine model, with the name made fit for
 * use in a file name.
 */
#include "shading/ShadeDeviceCommon.h"

#include "glzsys/engine/F4Model.h"

namespace fenrik::shading {

std::string CalcSystemName() {
  std::string name;
  for (char16_t c : TheF4Model().Current.Name) {
    if (c == 0) break;
    // Each code unit from 0x80 up becomes one underscore.
    const char a = c < 0x80 ? static_cast<char>(c) : '_';
    name += (a == '\\' || a == '/' || a == ':' || a == '*' || a == '?' || a == '"' || a == '<' || a == '>' ||
             a == '|')
                ? '_'
                : a;
  }
  return name;
}

std::int32_t CalcSystemID() { return TheF4Model().Current.ID; }

}  // namespace fenrik::shading
