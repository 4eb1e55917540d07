#include "geometry/ui/FaceImage.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "geometry/ui/QtFacePainter.h"

namespace {
// The face is seen straight from the front: depth only decides what covers what.
constexpr double kOblique = 0.0;

// The polygons of the bands with the temperatures of their corners.
struct Poly {
  std::vector<CDPoint3D> v;
  std::vector<float> t;
};

std::vector<Poly> CollectPolygons(const CSingleSurfaceWindow& face) {
  std::vector<Poly> polys;
  auto visit = [&](const CDPolygon3D& poly, const CWorkCorSys& sys) {
    Poly q;
    for (const CDPoint3DWithTemp& pt : poly.points) {
      q.v.push_back(sys.LocalToWorld(pt.x, pt.y, pt.z));
      q.t.push_back(static_cast<float>(pt.temperature));
    }
    if (q.v.size() >= 3) polys.push_back(std::move(q));
  };
  auto visitZone = [&](const CDivisionZone& z) {
    for (int b = 0; b < 8; ++b) {
      const CDNonuniformTempBand3D& band = z.Band(b);
      for (const CDPolygon3DSet* set : {&band.start, &band.middle, &band.end})
        for (int i = 0; i < set->GetSize(); ++i) visit(set->At(i), band.CoorSys());
    }
    visit(z.Centre3D(), CWorkCorSys{});
  };
  for (int i = 0; i < face.Zones().GetSize(); ++i) {
    const auto* f = dynamic_cast<const CFrameZone*>(face.Zones().At(i));
    if (!f) continue;
    visitZone(*f);
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j)
      if (const auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(j))) visitZone(*d);
  }
  return polys;
}

bool RangeOf(const std::vector<Poly>& polys, float& minimum, float& maximum) {
  minimum = std::numeric_limits<float>::max(), maximum = std::numeric_limits<float>::lowest();
  for (const Poly& q : polys)
    for (float t : q.t) minimum = std::min(minimum, t), maximum = std::max(maximum, t);
  return !polys.empty();
}

// The scale over the whole degrees around the range.
TemperatureLegend ScaleFor(float minimum, float maximum) {
  TemperatureLegend legend;
  legend.minimum = std::floor(minimum);
  legend.maximum = std::ceil(maximum);
  if (legend.maximum <= legend.minimum) legend.maximum = legend.minimum + 1;
  return legend;
}

// The legend, centred at the image's foot, with its caption below it.
void DrawLegendStrip(QPainter& p, TemperatureLegend& legend, int width, int height) {
  // The bar is one line per pixel: blended edges would pale its colours against the face's.
  p.setRenderHint(QPainter::Antialiasing, false);
  legend.width = std::min(width - 120, 400);
  legend.height = 18;
  legend.x = (width - legend.width) / 2;
  legend.y = height - 64;  // values below the bar, the caption under them
  QtFacePainter painter(p);
  legend.Draw(painter);
  p.setPen(Qt::black);
  QFont font("SansSerif");
  font.setPixelSize(14);
  p.setFont(font);
  p.drawText(QRect(0, height - 24, width, 22), Qt::AlignCenter, QString::fromStdString(legend.caption));
}

// The temperatures of the end strings of every temperature zone of the picture.
void ExtendByZone(const CDPolygonTempZone* zone, float& minimum, float& maximum) {
  if (!zone) return;
  for (const CTempString* str : {&zone->first, &zone->second})
    for (int i = 0; i < str->GetSize(); ++i) {
      const float t = static_cast<float>(str->Node(i).temperature);
      minimum = std::min(minimum, t), maximum = std::max(maximum, t);
    }
}

void ExtendByRing(const CDPolygon4TempZone& ring, float& minimum, float& maximum) {
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < ring.Trapezoid(k).GetSize(); ++i)
      ExtendByZone(dynamic_cast<const CDPolygonTempZone*>(ring.Trapezoid(k).At(i)), minimum, maximum);
}

bool PictureRange(const CSingleSurfaceWindow& face, float& minimum, float& maximum) {
  minimum = std::numeric_limits<float>::max(), maximum = std::numeric_limits<float>::lowest();
  for (int i = 0; i < face.Zones().GetSize(); ++i) {
    const auto* f = dynamic_cast<const CFrameZone*>(face.Zones().At(i));
    if (!f) continue;
    ExtendByRing(f->FrameRing(), minimum, maximum);
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j)
      if (const auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(j))) {
        ExtendByRing(d->FrameRing(), minimum, maximum);
        ExtendByRing(d->EdgeOfGlassRing(), minimum, maximum);
        ExtendByZone(d->CentrePolygon(), minimum, maximum);
      }
  }
  return minimum <= maximum;
}

// Room below the face for the legend, its labels and its caption.
constexpr int kLegendStrip = 110;
}  // namespace

bool FaceTemperatureRange(const CSingleSurfaceWindow& face, float& minimum, float& maximum) {
  return RangeOf(CollectPolygons(face), minimum, maximum);
}

QImage RenderWindowFace(const CSingleSurfaceWindow& face, int width, int height, TemperatureLegend* used) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(201, 201, 201));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);

  std::vector<Poly> polys = CollectPolygons(face);
  float tMin = 0, tMax = 0;
  if (!RangeOf(polys, tMin, tMax)) return image;
  TemperatureLegend legend = ScaleFor(tMin, tMax);

  // Fit the face and its oblique depth above the legend strip.
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const Poly& q : polys)
    for (const CDPoint3D& v : q.v) {
      const double px = v.x - kOblique * v.z, py = v.y - kOblique * v.z;
      x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
  const int legendStrip = kLegendStrip, margin = 20;
  const double s = std::min((width - 2.0 * margin) / std::max(x1 - x0, 1e-9),
                            (height - legendStrip - 2.0 * margin) / std::max(y1 - y0, 1e-9));
  const double ox = margin + ((width - 2.0 * margin) - s * (x1 - x0)) / 2;
  const double oy = margin + ((height - legendStrip - 2.0 * margin) - s * (y1 - y0)) / 2;
  auto map = [&](const CDPoint3D& v) {
    return QPointF(ox + s * (v.x - kOblique * v.z - x0), oy + s * (y1 - (v.y - kOblique * v.z)));
  };

  // Furthest first; each quad in the colour of its mean temperature.
  std::stable_sort(polys.begin(), polys.end(), [](const Poly& a, const Poly& b) {
    double za = 0, zb = 0;
    for (const auto& v : a.v) za += v.z;
    for (const auto& v : b.v) zb += v.z;
    return za / a.v.size() < zb / b.v.size();
  });
  for (const Poly& q : polys) {
    QPolygonF poly;
    double t = 0;
    for (size_t k = 0; k < q.v.size(); ++k) poly << map(q.v[k]), t += q.t[k];
    const FaceColour c = legend.TemperatureToColour(static_cast<float>(t / q.v.size()));
    const QColor colour(c.r, c.g, c.b);
    p.setPen(QPen(colour, 0.8));
    p.setBrush(colour);
    p.drawPolygon(poly);
  }

  // The U-value areas' outlines at the face (z = 0): frame, dividers, edge bands, glass.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  for (const CUArea* a : face.UValueAreas()) {
    QPolygonF poly;
    for (int i = 0; i < a->GetSideCount(); ++i) {
      const CDPoint c = a->Corner(i);
      poly << map({c.x, c.y, 0});
    }
    p.drawPolygon(poly);
  }

  DrawLegendStrip(p, legend, width, height);
  if (used) *used = legend;
  return image;
}

bool DrawFaceTemperaturePicture(QPainter& painter, CSingleSurfaceWindow& face, const QRect& rect,
                                const TemperatureLegend& scale) {
  double w = 0, h = 0;
  face.GetSize(w, h);
  if (w <= 0 || h <= 0 || rect.width() <= 0 || rect.height() <= 0) return false;
  const CTransWorldToView view(0, 0, rect.width(), rect.height(), {-0.1 * w, -0.1 * h}, {1.1 * w, 1.1 * h});
  // A face whose zones lack a piece shows nothing rather than breaking the caller's painting.
  try {
    if (!face.Zones().PrepareZoneRendering(0, 0)) return false;
  } catch (const std::exception&) {
    return false;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // As a device mapping with y upwards: the rectangle's lower edge is y = 0.
  painter.setTransform(QTransform(1, 0, 0, -1, rect.left(), rect.top() + rect.height()), true);
  painter.setClipRect(QRect(0, 0, rect.width(), rect.height()), Qt::IntersectClip);
  QtFacePainter facePainter(painter);
  bool drawn = true;
  try {
    face.Zones().DrawTemperatures(facePainter, view, scale);
  } catch (const std::exception&) {
    drawn = false;
  }
  painter.restore();
  return drawn;
}

QImage RenderFaceTemperaturePicture(CSingleSurfaceWindow& face, int width, int height, TemperatureLegend* used) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(201, 201, 201));
  // The scale follows the zones' own temperature strings, which the picture shows.
  float tMin = 0, tMax = 0;
  try {
    if (!face.Zones().PrepareZoneRendering(0, 0) || !PictureRange(face, tMin, tMax)) return image;
  } catch (const std::exception&) {
    return image;
  }
  TemperatureLegend legend = ScaleFor(tMin, tMax);
  QPainter p(&image);
  if (!DrawFaceTemperaturePicture(p, face, QRect(0, 0, width, height - kLegendStrip), legend)) return image;
  DrawLegendStrip(p, legend, width, height);
  if (used) *used = legend;
  return image;
}
