#pragma once
// The lighting of the three-dimensional view: a surface material, the light model and one
// light source, each applied to the current GL context by Apply and in force until changed.
// Colours are (red, green, blue, alpha).
#include <array>

using GLColour4 = std::array<float, 4>;

class CGLMaterial {
 public:
  virtual ~CGLMaterial() = default;
  // For front and back faces: the ambient, diffuse, specular and emission colours, then the
  // shininess.
  void Apply() const;
  // The three-component setters keep alpha.
  void SetAmbient(float r, float g, float b) { ambient = {r, g, b, ambient[3]}; }
  void SetAmbient(const float (&c)[3]) { SetAmbient(c[0], c[1], c[2]); }
  void SetDiffuse(float r, float g, float b) { diffuse = {r, g, b, diffuse[3]}; }
  void SetDiffuse(const float (&c)[3]) { SetDiffuse(c[0], c[1], c[2]); }
  void SetSpecular(float r, float g, float b) { specular = {r, g, b, specular[3]}; }
  void SetSpecular(const float (&c)[3]) { SetSpecular(c[0], c[1], c[2]); }
  void SetEmission(const float (&c)[4]) { emission = {c[0], c[1], c[2], c[3]}; }
  void SetShininess(float s) { shininess = s; }

  GLColour4 ambient{0.2f, 0.2f, 0.2f, 1.0f};
  GLColour4 diffuse{0.8f, 0.8f, 0.8f, 1.0f};
  GLColour4 specular{0.2f, 0.2f, 0.2f, 1.0f};
  GLColour4 emission{0.0f, 0.0f, 0.0f, 1.0f};
  float shininess = 40.0f;
};

class CLightModel {
 public:
  virtual ~CLightModel() = default;
  // Switches lighting on; the model's ambient colour, then local viewer and two-sided lighting.
  void Apply() const;
  void SetAmbient(float r, float g, float b) { ambient = {r, g, b, 1.0f}; }
  void SetAmbient(const float (&c)[4]) { ambient = {c[0], c[1], c[2], c[3]}; }

  GLColour4 ambient{0.2f, 0.2f, 0.2f, 1.0f};
  int localViewer = 0;
  int twoSided = 0;
};

class CLightSource {
 public:
  virtual ~CLightSource() = default;
  // Switches the light on with its colours and position; nothing while the number is not one
  // of the graphics library's lights (the owner sets the number and the position first).
  void Apply() const;
  bool HasLightNumber() const;
  void SetLightNumber(int n) { number = n; }
  // The three-component setters keep alpha.
  void SetAmbient(float r, float g, float b) { ambient = {r, g, b, ambient[3]}; }
  void SetAmbient(const float (&c)[4]) { ambient = {c[0], c[1], c[2], c[3]}; }
  void SetDiffuse(float r, float g, float b) { diffuse = {r, g, b, diffuse[3]}; }
  void SetDiffuse(const float (&c)[4]) { diffuse = {c[0], c[1], c[2], c[3]}; }
  void SetSpecular(float r, float g, float b) { specular = {r, g, b, specular[3]}; }
  void SetSpecular(const float (&c)[4]) { specular = {c[0], c[1], c[2], c[3]}; }
  // A directional light (w = 0) shining from the direction (x, y, z).
  void SetPosition(float x, float y, float z) { position = {x, y, z, 0.0f}; }
  void SetPosition(const float (&v)[3]) { SetPosition(v[0], v[1], v[2]); }

  int number = 0;
  GLColour4 ambient{0.3f, 0.3f, 0.3f, 1.0f};
  GLColour4 diffuse{0.5f, 0.5f, 0.5f, 1.0f};
  GLColour4 specular{0.7f, 0.7f, 0.7f, 1.0f};
  GLColour4 position{0.0f, 0.0f, 0.0f, 0.0f};
};
