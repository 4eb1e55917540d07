/*
 * Loads the stored material, light-model and light values into OpenGL's fixed-function state, so a
 * context must be current.
 */
#include "geometry/ui/GLMaterial.h"

#include <GL/gl.h>

void CGLMaterial::Apply() const {
  // While GL_COLOR_MATERIAL is on, as in RenderScene, vertex colours replace this ambient and
  // diffuse.
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission.data());
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

void CLightModel::Apply() const {
  glEnable(GL_LIGHTING);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided);
}

bool CLightSource::HasLightNumber() const { return number >= GL_LIGHT0 && number <= GL_LIGHT7; }

void CLightSource::Apply() const {
  // The default number 0 lies below GL_LIGHT0, so an unnumbered light changes no state.
  if (!HasLightNumber()) return;
  const auto light = static_cast<GLenum>(number);
  glEnable(light);
  glLightfv(light, GL_AMBIENT, ambient.data());
  glLightfv(light, GL_DIFFUSE, diffuse.data());
  glLightfv(light, GL_SPECULAR, specular.data());
  // GL transforms the position by the model-view matrix loaded at this moment.
  glLightfv(light, GL_POSITION, position.data());
}
