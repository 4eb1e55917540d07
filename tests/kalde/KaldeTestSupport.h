#pragma once
// Byte fixtures of model records built by hand, and the clean program-wide lists every test
// of the model classes starts from.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "kalde/BoundaryCondition.h"
#include "kalde/CavityGasList.h"
#include "kalde/KaldeDoc.h"
#include "kalde/MaterialList.h"
#include "kalde/StringLibraryList.h"
#include "platform/archive/Archive.h"

// Little-endian record bytes: 16-bit words, 32-bit words and floats, narrow strings.
struct RecordBytes {
  std::vector<std::uint8_t> bytes;
  RecordBytes& W(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  RecordBytes& D(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  RecordBytes& F(float v) { return D(std::bit_cast<std::uint32_t>(v)); }
  RecordBytes& B(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  RecordBytes& S(const std::string& s) {
    bytes.push_back(static_cast<std::uint8_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  RecordBytes& Points(const std::vector<std::pair<float, float>>& points) {
    W(static_cast<std::uint16_t>(points.size()));
    for (auto [x, y] : points) F(x).F(y);
    return *this;
  }
  fenrik::archive::CArchive Archive() const { return fenrik::archive::CArchive(bytes); }
};

// The bytes a record's writer produces.
template <class T>
std::vector<std::uint8_t> Written(T& record) {
  fenrik::archive::CArchive ar;
  record.Serialize(ar);
  return ar.Bytes();
}

class KaldeModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); RegisterKaldeArchiveClasses(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    theBCList.DeleteAll();
    theBCList.SetModified(false);
    theCavityGasList.DeleteAll();
    theCavityGasList.SetModified(false);
    theMaterialList.DeleteAll();
    theMaterialList.SetModified(false);
    theUFactorTagNames.RemoveAll();
  }
};
