#include "geometry/SingleSurfaceWindow.h"

bool CSingleSurfaceWindow::AddFrame(const std::string& name, double width, double height,
                                    const SideValues& frameWidths) {
  ZoneRecord r;
  r.name = name;
  r.width = width, r.height = height;
  r.left = frameWidths.left, r.right = frameWidths.right, r.bottom = frameWidths.bottom, r.top = frameWidths.top;
  return zones_.AddZone(r, {});
}

bool CSingleSurfaceWindow::BuildRings() {
  for (int i = 0; i < zones_.GetSize(); ++i) {
    zones_.At(i)->SetPointStore(&ringPoints_);
    if (!zones_.At(i)->BuildZoneRings()) return false;
  }
  return zones_.SplitRingTrapezoids();
}

bool CSingleSurfaceWindow::BuildUValueAreas() {
  zones_.SetAreaPointStore(&areaPoints_);
  return zones_.BuildUValueAreas();
}

std::vector<const CUArea*> CSingleSurfaceWindow::UValueAreas() const {
  std::vector<const CUArea*> out;
  auto collect = [&](const CDivisionZone* z) {
    for (int s = 0; s < CDivisionZone::kAreaCount; ++s)
      if (const CUArea* a = z->Area(static_cast<CDivisionZone::AreaSlot>(s))) out.push_back(a);
  };
  for (int i = 0; i < zones_.GetSize(); ++i) {
    auto* f = dynamic_cast<const CFrameZone*>(zones_.At(i));
    if (!f) continue;
    collect(f);
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j)
      if (auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(j))) collect(d);
  }
  return out;
}
