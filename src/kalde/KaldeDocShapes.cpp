// Shape-list operations of the KALDE document, and the boundary conditions of its embedded
// glazing systems.
#include <algorithm>

#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyShape.h"
#include "kalde/UndoList.h"

// Looks up, counts, renames and removes entries of m_shapes, and keeps glazing systems and
// boundary conditions in step with them. Shapes marked deleted stay in the list, so the look-ups
// by name or glazing index pass over them. Shapes refer to a glazing system by its index, 0
// meaning none. Conditions are found by names built from the document title; their owner and use
// count, with m_createdConditions and m_adoptedConditions, decide which ones the document removes
// or gives back.
bool CKaldeDoc::IsGlazingIndexUsed(int index) const {
  return std::any_of(m_shapes.begin(), m_shapes.end(),
                     [index](const auto& s) { return !s->IsDeleted() && s->GetGlazingSystemNumber() == index; });
}

// Gaps are filled: with 1, 2 and 4 in use the result is 3. Only live shapes are asked, so a system
// in m_glazingSystems that no shape uses does not block its index.
int CKaldeDoc::GetFreeGlazingIndex() const {
  int index = 1;
  while (IsGlazingIndexUsed(index)) ++index;
  return index;
}

int CKaldeDoc::CountShapes(bool materials, bool boundaries, bool includeHidden) const {
  int n = 0;
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() && !includeHidden) continue;
    if (materials && s->IsMaterialType()) ++n;
    if (boundaries && s->IsBCSegment()) ++n;
  }
  return n;
}

std::string CKaldeDoc::GetGlazingShapeName(int index) const {
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->GetGlazingSystemNumber() == index && (s->IsGlassShape() || s->IsGapShape()))
      return s->GetName();
  return {};
}

bool CKaldeDoc::HasShapeNamed(const std::string& name) const {
  return std::any_of(m_shapes.begin(), m_shapes.end(),
                     [&name](const auto& s) { return !s->IsDeleted() && s->GetName() == name; });
}

CPolyShape* CKaldeDoc::FindGlazingShape(int index, int position) const {
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsGlassShape() && s->GetGlazingSystemNumber() == index &&
        s->GetLayerNumber() == position)
      return s.get();
  return nullptr;
}

// The shape itself counts: with 7 under 4 and 4 under 2, shape 7 gives true for 7, 4 and 2. A
// parent ID that no other live shape carries ends the walk.
bool CKaldeDoc::IsDescendantOf(const CPolyShape& shape, int id) const {
  // Parent chains are followed at most once per shape, so a cycle of parent IDs ends.
  const CPolyShape* at = &shape;
  for (std::size_t steps = 0; at != nullptr && steps <= m_shapes.size(); ++steps) {
    if (at->GetID() == id) return true;
    const int parent = at->GetParentID();
    const CPolyShape* next = nullptr;
    for (const auto& s : m_shapes)
      if (!s->IsDeleted() && s->GetID() == parent && s.get() != at) {
        next = s.get();
        break;
      }
    at = next;
  }
  return false;
}

void CKaldeDoc::RenameShapes(const std::string& oldName, const std::string& newName, bool materials) {
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsMaterialType() == materials && s->GetName() == oldName) {
      if (materials) s->SetMaterialName(newName.c_str());
      else s->SetName(newName);
    }
}

// Removes the shape with its tree of children; a pointer not in the list is ignored. Callers must
// not use the pointer afterwards.
void CKaldeDoc::RemoveShape(const CPolyShape* shape, IKaldeShapeView* view) {
  const auto at = std::find_if(m_shapes.begin(), m_shapes.end(), [shape](const auto& s) { return s.get() == shape; });
  if (at == m_shapes.end()) return;
  // Children first (a shape is never its own child; each removal shortens the list).
  for (bool removed = true; removed;) {
    removed = false;
    // The scan restarts after each removal because the recursive call erases from m_shapes and
    // invalidates this loop's iterators. A child that is also an ancestor of the shape is skipped,
    // so a cycle of parent IDs cannot lead the recursion back here.
    for (const auto& s : m_shapes)
      if (s.get() != shape && !s->IsDeleted() && s->GetParentID() >= 0 && s->GetParentID() == shape->GetID() &&
          !IsDescendantOf(*shape, s->GetID())) {
        RemoveShape(s.get(), view);
        removed = true;
        break;
      }
  }
  shape->NotifyRemoval(view);
  // Segments that refer to the shape through m_owner are marked deleted rather than erased, and
  // lose the pointer before the shape goes.
  for (const auto& s : m_shapes) {
    auto* segment = dynamic_cast<CPolyBC*>(s.get());
    if (segment == nullptr || segment->m_owner != shape) continue;
    if (!segment->IsDeleted()) segment->MarkDeleted();
    segment->m_owner = nullptr;
  }
  // The iterator found at the start is no longer valid once children have been erased, so the
  // position is looked up afresh.
  const auto again = std::find_if(m_shapes.begin(), m_shapes.end(), [shape](const auto& s) { return s.get() == shape; });
  if (again != m_shapes.end()) {
    TheUndoList().ForgetShape(shape);
    m_shapes.erase(again);
  }
  SetModified(true, true);
}

// The shape at hand keeps a positive ID and later live shapes with the same ID get 0, as do
// negative IDs: 5, -1, 5 becomes 5, 0, 0. Live shapes with fewer than two points are removed.
void CKaldeDoc::NormaliseShapeIDs() {
  for (std::size_t i = 0; i < m_shapes.size();) {
    CPolyShape* s = m_shapes[i].get();
    if (s->IsDeleted()) {
      ++i;
      continue;
    }
    if (s->GetID() <= 0) s->SetID(0);
    if (s->GetPointCount() < 2) {
      RemoveShape(s);
      // Removal may take earlier shapes (children) too: start again from the first one left
      // after the shapes already done, which keep their IDs.
      i = std::min(i, m_shapes.size());
      continue;
    }
    if (s->GetID() != 0)
      for (std::size_t k = i + 1; k < m_shapes.size(); ++k)
        if (!m_shapes[k]->IsDeleted() && m_shapes[k]->GetID() == s->GetID()) m_shapes[k]->SetID(0);
    ++i;
  }
}

void CKaldeDoc::RemoveUnusedGlazingSystems() {
  // Indexes are gathered first because removing a system inside the loop would change the list
  // being walked.
  std::vector<int> unused;
  for (const auto& g : m_glazingSystems)
    if (!IsGlazingIndexUsed(g->m_index)) unused.push_back(g->m_index);
  for (int index : unused) m_glazingSystems.RemoveIndex(index);
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->GetGlazingSystemNumber() != 0 && !m_glazingSystems.Find(s->GetGlazingSystemNumber()))
      s->SetGlazingSystemNumber(0);
}

// Reads the factors of the last system in the unbroken run of indexes from 1 whose m_id equals id.
// If systems 1 and 2 match and 3 does not, system 2 is used, even if 4 matches again. No match,
// kind 0 or an unknown side gives 1.0.
float CKaldeDoc::GetGlazingEnvironmentValue(int id, int kind, int side) const {
  if (kind == 0 || (side != 0 && side != 1)) return 1.0f;
  const CGlazingSystem* last = nullptr;
  for (int index = 1;; ++index) {
    const CGlazingSystem* g = m_glazingSystems.Find(index);
    if (g == nullptr || g->m_id != id) break;
    last = g;
  }
  if (last == nullptr) return 1.0f;
  if (side == 1) return kind == 2 ? last->m_factors[0] : last->m_factors[1];
  return kind == 2 ? last->m_factors[2] : last->m_factors[3];
}

void CKaldeDoc::CreateGlazingBoundaryConditions(CGlazingSystem& g, bool refresh,
                                                std::vector<CBoundaryCondition*>* created) {
  const std::string title = GetTitle();
  for (int c = 0; c < 2; ++c) {
    for (int s = 0; s < 2; ++s) {
      const std::string name = g.BuildConditionName(title, s, c, true);
      const int kind = g.m_conditionKind[s];
      const float convective = s == 0 ? g.m_exteriorConvective[c] : g.m_interiorConvective[c];
      const float radiative = s == 0 ? g.m_exteriorRadiative[c] : g.m_interiorRadiative[c];
      const float film = s == 0 ? g.m_exteriorFilm[c] : g.m_interiorFilm[c];
      const float temperature = s == 0 ? g.m_exteriorTemperature[c] : g.m_interiorTemperature[c];
      CBoundaryCondition* condition = theBCList.FindForDocument(name, this);
      const bool isNew = condition == nullptr;
      if (isNew) {
        // Joins the program's list; blue outside, red inside.
        condition = new CBoundaryCondition(name.c_str(), 0, temperature, film, 0, s == 0 ? 0xFF0000u : 0x0000FFu);
        condition->MarkImported();
        m_createdConditions.push_back(condition);
        if (created) created->push_back(condition);
      } else if (condition->GetOwner() != this) {
        // The owner must be compared before SetOwner below; after that the condition belongs to
        // this document, so a repeated call does not record it again.
        m_adoptedConditions.push_back(condition);
      }
      // An existing condition keeps its values unless refresh is set. A convective value of 0 or
      // less, or kind 0, leaves even a new one as constructed.
      if ((isNew || refresh) && convective > 0 && kind != 0) {
        if (kind == 3 && s == 1 && (g.m_flags & CGlazingSystem::kComponentModelFlag) != 0)
          condition->SetGlazingMarker(g.m_layerCount == 1 ? 1 : 0);
        condition->SetType(1);
        condition->SetRadiationFlag(1);
        condition->SetH(convective);
        condition->SetHr(radiative);
        condition->SetTr(temperature);
        condition->SetEi(1.0f);
        condition->SetViewfactor(1.0f);
        condition->SetEmisModifier(1.0f);
        condition->SetRadiationModel(kind == 1 ? 2 : kind == 2 ? 1 : 3);
      }
      condition->SetOwner(this);
      ++condition->m_useCount;
    }
  }
}

// Contains is asked before GetOwner because a recorded condition may have left the list and been
// deleted since.
void CKaldeDoc::ReleaseGlazingConditions() {
  // The conditions this document made go with it; those it took over are shared again, so no
  // condition keeps the address of a document that no longer exists.
  for (CBoundaryCondition* c : m_createdConditions)
    if (theBCList.Contains(c) && c->GetOwner() == this) theBCList.Remove(c);
  for (CBoundaryCondition* c : m_adoptedConditions)
    if (theBCList.Contains(c) && c->GetOwner() == this) c->SetOwner(nullptr);
  m_createdConditions.clear();
  m_adoptedConditions.clear();
}

// Renames non-material shapes and, with storedNames, the names kept in the systems. The entries of
// theBCList are not touched here; the caller gets the replaced names, each once.
std::vector<std::string> CKaldeDoc::RenameGlazingConditions(const std::string& oldPrefix, bool storedNames,
                                                            const std::string& title) {
  std::vector<std::string> oldNames;
  for (const auto& g : m_glazingSystems) {
    for (int s = 0; s < 2; ++s) {
      for (int c = 0; c < 2; ++c) {
        const std::string from = g->BuildConditionName(oldPrefix, s, c, false);
        const std::string to = g->BuildConditionName(title, s, c, true);
        if (from == to) continue;
        RenameShapes(from, to, false);
        if (storedNames)
          for (int side = 0; side < 2; ++side)
            if (g->StoredConditionName(side) == from) {
              if (side == 0) g->SetExteriorConditionName(to);
              else g->SetInteriorConditionName(to);
            }
        if (std::find(oldNames.begin(), oldNames.end(), from) == oldNames.end()) oldNames.push_back(from);
      }
    }
  }
  return oldNames;
}

// A use count of 3 drops to 2 and the condition stays; at 1 it is removed. The title must still be
// the one the names were built from, or the look-up misses them.
void CKaldeDoc::ReleaseGlazingBoundaryConditions(const CGlazingSystem& g) {
  const std::string title = GetTitle();
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 2; ++s) {
      CBoundaryCondition* condition = theBCList.FindForDocument(g.BuildConditionName(title, s, c, true), this);
      if (!condition || condition->GetOwner() != this) continue;
      if (condition->m_useCount > 1) {
        --condition->m_useCount;
        continue;
      }
      // Forgotten here first, so that the teardown never touches it again.
      std::erase(m_createdConditions, condition);
      std::erase(m_adoptedConditions, condition);
      theBCList.Remove(condition);
    }
}
