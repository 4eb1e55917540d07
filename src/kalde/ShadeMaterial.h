#pragma once
// A shade material record of the KALDE model code: an ID, a name, eleven values, six further
// values, a flag, a text and one more value. It is copied and its flag read; it stores nothing
// in an archive, and nothing in this program creates one from a file.
#include <cstdint>
#include <string>

#include "platform/archive/Archive.h"

class CShadeMaterial : public fenrik::archive::CObject {
 public:
  CShadeMaterial() = default;
  CShadeMaterial(const CShadeMaterial&) = delete;
  CShadeMaterial& operator=(const CShadeMaterial&) = delete;

  // Writes and reads nothing.
  void Serialize(fenrik::archive::CArchive& /*ar*/) override {}
  const char* GetArchiveClassName() const override { return "CShadeMaterial"; }
  std::uint16_t GetArchiveSchema() const override { return 1; }

  // Every field of other.
  void Copy(const CShadeMaterial& other) {
    m_id = other.m_id;
    m_name = other.m_name;
    for (int i = 0; i < 11; ++i) m_values[i] = other.m_values[i];
    for (int i = 0; i < 6; ++i) m_furtherValues[i] = other.m_furtherValues[i];
    m_flag = other.m_flag;
    m_text = other.m_text;
    m_lastValue = other.m_lastValue;
  }
  bool GetFlag() const { return m_flag; }

  std::int32_t m_id = 0;
  std::string m_name;
  float m_values[11] = {};
  float m_furtherValues[6] = {};
  bool m_flag = false;
  std::string m_text;
  float m_lastValue = 0;
};
