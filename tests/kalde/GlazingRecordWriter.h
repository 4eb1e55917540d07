/*
 * Turns a GlazingSpec into the byte sequence of one glazing-system record, so that tests can feed
 * the reader records of older schemas as well as the newest. The low byte of the schema word
 * decides which fields are present and how wide some are, and the sequence of writes is itself the
 * format, so no step may be moved. Nested systems are written by recursion, each preceded by the
 * header that the caller supplies, and the owner's gap records follow after them.
 */
#pragma once
// Writes the record of an embedded glazing system for any record schema, the way each schema
// lays it out, for the reader's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "KaldeTestSupport.h"

// The defaults describe two layers with one gap. A test that changes the number of thicknesses
// must resize frontEmissivity, sectionFlags and sectionA to match, since the writer indexes them
// by layer, and give gapWidth one value less.
struct GlazingSpec {
  std::uint16_t schema = 0xBB15;
  std::int32_t id = 12;
  std::uint16_t index = 1;
  std::string name = "Double Low-e";
  std::vector<float> thickness = {6.0f, 6.0f};
  std::vector<float> gapWidth = {12.7f};
  float uFactor[2] = {1.6f, 1.5f};
  float interiorFilm[2] = {7.7f, 8.0f};
  float exteriorFilm[2] = {26.0f, 15.0f};
  float split[4][2] = {{3.6f, 3.5f}, {4.1f, 4.5f}, {22.0f, 11.0f}, {4.0f, 4.0f}};  // int conv, int rad, ext conv, ext rad
  float interiorT[2] = {21.0f, 24.0f};
  float exteriorT[2] = {-18.0f, 32.0f};
  std::vector<float> frontEmissivity = {0.84f, 0.04f};
  std::vector<std::uint16_t> sectionFlags = {0, 0};
  std::vector<float> sectionA = {0, 0};
  std::uint16_t orientation = 0;
  std::uint16_t nominal = 0;
  std::string exteriorName, interiorName;
  std::uint16_t kinds[2] = {1, 1};
  std::uint16_t flags = 0;
  std::int32_t gasCode = 2;
  std::string gasName = "Argon";
  // The four words of each gap record from schema 20 on.
  float gapWords[4] = {12.7f, 0.5f, 7.0f, 0.016f};
  std::vector<GlazingSpec> nested;
  bool noNested = false;
};

// Appends the record (without the object header) to b. objectHeader writes the header of each
// nested record (the caller's class/object index).
template <class Header>
void WriteGlazingRecord(RecordBytes& b, const GlazingSpec& g, Header objectHeader) {
  // 0xBB15 gives 21 and 0xBB0F gives 15; the comparisons below use this number.
  const unsigned v = g.schema & 0xFF;
  // The sizes are unsigned, so 0 - 1 would wrap to a huge gap count; a record without layers gets
  // 0 gaps.
  const std::size_t layers = g.thickness.size(), gaps = layers > 0 ? layers - 1 : 0;
  b.W(g.schema);
  // Before schema 16 the ID takes 16 bits, so larger values lose their upper half here.
  if (v < 16) b.W(static_cast<std::uint16_t>(g.id));
  else b.D(static_cast<std::uint32_t>(g.id));
  b.W(g.index).S(g.name).W(static_cast<std::uint16_t>(layers));
  auto pair = [&](const float (&p)[2]) { b.F(p[0]).F(p[1]); };
  pair(g.uFactor);
  pair(g.interiorFilm);
  pair(g.exteriorFilm);
  if (v > 12)
    for (const auto& s : g.split) pair(s);
  pair(g.interiorT);
  pair(g.exteriorT);
  b.F(0.5f).F(0.25f);
  if (v > 15) {
    for (std::size_t i = 0; i < layers; ++i) b.D(static_cast<std::uint32_t>(100 + i));
    for (std::size_t i = 0; i < layers; ++i) b.S("Glass " + std::to_string(i + 1));
  }
  for (float t : g.thickness) b.F(t);
  for (std::size_t i = 0; i < layers; ++i) b.F(1.0f);
  if (v >= 4) {
    // Front and back temperature of layer i are 10 + i and 11 + i, so layer 2 has 12 and 13.
    for (std::size_t i = 0; i < layers; ++i) b.F(10.0f + static_cast<float>(i)).F(11.0f + static_cast<float>(i));
    for (std::size_t i = 0; i < layers; ++i) b.F(g.frontEmissivity[i]).F(0.84f);
  }
  if (v >= 2)
    for (std::size_t i = 0; i < gaps; ++i) {
      if (v < 16) b.W(static_cast<std::uint16_t>(g.gasCode));
      else b.D(static_cast<std::uint32_t>(g.gasCode));
    }
  for (float w : g.gapWidth) b.F(w);
  for (std::size_t i = 0; i < gaps; ++i) b.F(0.016f);
  if (v > 15)
    for (std::size_t i = 0; i < gaps; ++i) b.S(g.gasName);
  if (v > 2) b.D(5);
  if (v > 4) b.W(g.orientation);
  if (v > 5) b.W(g.nominal);
  if (v > 6) b.S(g.exteriorName).S(g.interiorName);
  if (v > 8) b.W(g.noNested ? 1 : 0);
  if (v > 11) b.W(g.flags);
  if (v > 12) b.W(g.kinds[0]).W(g.kinds[1]);
  if (v > 14) b.S("");
  if (v > 16) b.F(2.0f).F(60.0f);
  if (v > 17) {
    for (std::uint16_t f : g.sectionFlags) b.W(f);
    b.F(1.1f).F(1.2f).F(1.3f).F(1.4f);
    b.W(0).W(0);
    b.F(0).F(0).F(0).F(0).F(1.0f);
    for (std::size_t i = 0; i < layers; ++i) b.F(g.sectionA[i]).F(0).F(0).F(0).F(0);
  }
  if (v > 18) b.F(0);
  if (v > 19) {
    b.W(9);
    for (std::size_t i = 0; i < gaps; ++i) b.F(3.0f);
  }
  if (!g.noNested && v >= 8) {
    b.W(static_cast<std::uint16_t>(g.nested.size()));
    for (const GlazingSpec& n : g.nested) {
      // The header has to precede the nested record's schema word, as the reader meets an object
      // header before the object.
      objectHeader();
      WriteGlazingRecord(b, n, objectHeader);
    }
  }
  if (v >= 10)
    for (std::size_t i = 0; i < gaps; ++i) {
      // Schemas 10 to 19 have two words per gap, later ones four. They go out in array order; what
      // each word means depends on the schema that reads them.
      b.F(g.gapWords[0]).F(g.gapWords[1]);
      if (v >= 20) b.F(g.gapWords[2]).F(g.gapWords[3]);
      // The gas record of schema 2: one pure component.
      b.W(0xBB02).S(g.gasName).W(0).D(1).D(1).D(2).S(g.gasName);
      for (int k = 0; k < 11; ++k) b.F(k == 0 ? 1.0f : 0.1f * static_cast<float>(k));
      b.W(0).F(0);
    }
}
