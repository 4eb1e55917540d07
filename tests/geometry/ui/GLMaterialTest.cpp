// The lighting records of the three-dimensional view as plain numbers (no GL context): their
// defaults and what each setter changes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "geometry/ui/GLMaterial.h"

namespace {
// The checks are non-fatal, so one call reports each channel that differs, in the order red,
// green, blue, alpha.
void ExpectColour(const GLColour4& c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c[0], r);
  EXPECT_FLOAT_EQ(c[1], g);
  EXPECT_FLOAT_EQ(c[2], b);
  EXPECT_FLOAT_EQ(c[3], a);
}
}  // namespace

TEST(GLMaterialTest, MaterialDefaultsAndSetters) {
  CGLMaterial m;
  ExpectColour(m.ambient, 0.2f, 0.2f, 0.2f, 1);
  ExpectColour(m.diffuse, 0.8f, 0.8f, 0.8f, 1);
  ExpectColour(m.specular, 0.2f, 0.2f, 0.2f, 1);
  ExpectColour(m.emission, 0, 0, 0, 1);
  EXPECT_FLOAT_EQ(m.shininess, 40);
  // Three-component setters keep alpha, whatever it was.
  m.ambient[3] = 0.5f;
  // Alpha was moved off its default of 1 first, since otherwise keeping it and resetting it to 1
  // would look the same.
  m.SetAmbient(0.1f, 0.2f, 0.3f);
  ExpectColour(m.ambient, 0.1f, 0.2f, 0.3f, 0.5f);
  const float c[3] = {0.4f, 0.5f, 0.6f};
  m.SetDiffuse(c);
  ExpectColour(m.diffuse, 0.4f, 0.5f, 0.6f, 1);
  m.SetSpecular(1, 0, 0);
  ExpectColour(m.specular, 1, 0, 0, 1);
  // The array form must keep the 0.5 too: c holds three floats, so there is no fourth to read.
  m.SetAmbient(c);
  ExpectColour(m.ambient, 0.4f, 0.5f, 0.6f, 0.5f);
  const float e[4] = {0.1f, 0.1f, 0.2f, 0.3f};
  // Emission takes four floats, so its alpha goes from 1 to 0.3.
  m.SetEmission(e);
  ExpectColour(m.emission, 0.1f, 0.1f, 0.2f, 0.3f);
  m.SetShininess(7.5f);
  EXPECT_FLOAT_EQ(m.shininess, 7.5f);
}

TEST(GLMaterialTest, LightModelDefaultsAndSetters) {
  CLightModel m;
  ExpectColour(m.ambient, 0.2f, 0.2f, 0.2f, 1);
  EXPECT_EQ(m.localViewer, 0);
  EXPECT_EQ(m.twoSided, 0);
  // Starting from 0.25 shows that the three-component setter writes alpha here, where
  // CGLMaterial's keeps it.
  m.ambient[3] = 0.25f;
  m.SetAmbient(0.3f, 0.4f, 0.5f);  // alpha becomes 1
  ExpectColour(m.ambient, 0.3f, 0.4f, 0.5f, 1);
  const float c[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  m.SetAmbient(c);
  ExpectColour(m.ambient, 0.1f, 0.2f, 0.3f, 0.4f);
}

TEST(GLMaterialTest, LightSourceDefaultsAndSetters) {
  CLightSource s;
  ExpectColour(s.ambient, 0.3f, 0.3f, 0.3f, 1);
  ExpectColour(s.diffuse, 0.5f, 0.5f, 0.5f, 1);
  ExpectColour(s.specular, 0.7f, 0.7f, 0.7f, 1);
  // No light until a number is set; any of the eight lights counts.
  EXPECT_FALSE(s.HasLightNumber());
  // The first, one from the middle and the last of the valid range.
  for (int n : {GL_LIGHT0, GL_LIGHT3, GL_LIGHT7}) {
    s.SetLightNumber(n);
    EXPECT_TRUE(s.HasLightNumber()) << n;
  }
  // One past the end replaces the valid GL_LIGHT7, so the answer depends on the range and not on
  // whether a number was ever set.
  s.SetLightNumber(GL_LIGHT7 + 1);
  EXPECT_FALSE(s.HasLightNumber());
  s.SetAmbient(0.1f, 0.2f, 0.3f);
  ExpectColour(s.ambient, 0.1f, 0.2f, 0.3f, 1);
  const float c[4] = {0.9f, 0.8f, 0.7f, 0.6f};
  s.SetDiffuse(c);
  ExpectColour(s.diffuse, 0.9f, 0.8f, 0.7f, 0.6f);
  s.SetSpecular(c);
  ExpectColour(s.specular, 0.9f, 0.8f, 0.7f, 0.6f);
  // The 0.6 left by the array call survives, so a source keeps alpha as a material does, unlike
  // the light model.
  s.SetDiffuse(0.1f, 0.1f, 0.1f);
  ExpectColour(s.diffuse, 0.1f, 0.1f, 0.1f, 0.6f);
  // Positions are directions (w = 0).
  s.SetPosition(1, 2, 3);
  ExpectColour(s.position, 1, 2, 3, 0);
  const float v[3] = {0, 0, 1};
  s.SetPosition(v);
  ExpectColour(s.position, 0, 0, 1, 0);
}
