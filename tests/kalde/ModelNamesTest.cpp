// Gas components by index, the older schemas of the shape records, the owned glazing-system
// list read, the shade material record and the snap flag a document open sets.
#include "KaldeTestSupport.h"
#include "kalde/GlazingSystem.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"
#include "kalde/ShadeMaterial.h"

using fenrik::archive::CArchive;

// Exercises parts of the kalde model where indexes, flags and shared state decide the result.
// Objects are built in memory, written through CArchive and read into other objects, or checked
// directly after a copy or a document open. The old-format flag and the loading document live
// outside the objects under test, so the order of the steps within a test matters.
class ModelNames : public KaldeModelTest {};

TEST_F(ModelNames, GasComponentsAreReadAndWrittenByIndex) {
  CCavityGas gas;
  gas.SetCount(2);
  gas.SetFraction(0, 0.9f);
  gas.SetFraction(1, 0.1f);
  gas.SetMolecularWeight(1, 39.948f);
  gas.SetComponentCode(1, 2);
  gas.SetComponentName(1, "Argon");
  // The nine values 0.5 to 8.5 all differ, so two coefficients exchanged in the index mapping
  // would fail the checks below.
  for (int k = 0; k < 9; ++k) gas.SetCoefficient(1, k, 0.5f + k);
  EXPECT_FLOAT_EQ(gas.GetFraction(0) + gas.GetFraction(1), 1.0f);
  EXPECT_FLOAT_EQ(gas.GetMolecularWeight(1), 39.948f);
  EXPECT_EQ(gas.GetComponentCode(1), 2);
  EXPECT_EQ(gas.GetComponentName(1), "Argon");
  const CGasMixData& argon = gas.Component(1);
  // This order is what the coefficient index means: A, B and C of conductivity, then of viscosity,
  // then of specific heat. Index 4, for example, is viscosityB and holds 4.5.
  const float expected[9] = {argon.conductivityA, argon.conductivityB, argon.conductivityC,
                             argon.viscosityA,    argon.viscosityB,    argon.viscosityC,
                             argon.specificHeatA, argon.specificHeatB, argon.specificHeatC};
  for (int k = 0; k < 9; ++k) {
    EXPECT_FLOAT_EQ(expected[k], 0.5f + k) << k;
    EXPECT_FLOAT_EQ(gas.GetCoefficient(1, k), 0.5f + k) << k;
  }
  EXPECT_FLOAT_EQ(gas.GetFraction(0), 0.9f);  // the other component is untouched
  EXPECT_THROW(gas.GetFraction(10), std::out_of_range);
  EXPECT_THROW(gas.SetCoefficient(0, 9, 1.0f), std::out_of_range);
}

TEST_F(ModelNames, TheOldFormatFlagWritesTheOlderSchemasThatReadBack) {
  // The flag is global, so it is reset in a destructor: a failing ASSERT returns early, and later
  // tests would otherwise write the older schemas.
  struct Restore {
    ~Restore() { KaldeOldFormatFlag = false; }
  } restore;
  CKaldeDoc doc;
  auto polygon = std::make_unique<CPolyMaterial>(&doc, "Aluminum");
  for (auto [x, y] : {std::pair{0.f, 0.f}, {40.f, 5.f}, {35.f, 30.f}}) polygon->AddPoint(x, y, false, false);
  polygon->SetID(4);
  polygon->SetStringList({"kept only in the newer schema"});
  polygon->Normalize(true, true);
  CPolyShape* owner = doc.AddShape(std::move(polygon));
  auto segment = std::make_unique<CPolyBC>(&doc, "Interior");
  segment->AddPoint(0, 0, false, false);
  segment->AddPoint(35, 30, false, false);
  segment->SetEmissivitySource("Aluminum", false);
  segment->SetValueA(7);
  segment->SetEmissivity(0.4f, false);
  segment->SetOwner(owner);
  segment->SetID(9);
  doc.AddShape(std::move(segment));

  CArchive newer;
  doc.SerializeShapes(newer);
  // The same unchanged document is written on both sides of this line, so the difference in size
  // comes from the flag alone.
  KaldeOldFormatFlag = true;
  CArchive older;
  doc.SerializeShapes(older);
  EXPECT_LT(older.Bytes().size(), newer.Bytes().size());

  CKaldeDoc read;
  CArchive in(older.Bytes());
  read.SerializeShapes(in);
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_EQ(read.Shapes().size(), 2u);
  auto* p = dynamic_cast<CPolyMaterial*>(read.Shapes()[0].get());
  auto* s = dynamic_cast<CPolyBC*>(read.Shapes()[1].get());
  ASSERT_TRUE(p && s);
  EXPECT_EQ(p->GetPointCount(), 3);
  EXPECT_EQ(p->GetID(), 4);
  EXPECT_TRUE(p->GetStringList().empty());
  // The owner must be the polygon just read, not the one in the document that was written.
  EXPECT_EQ(s->GetOwner(), p);
  EXPECT_EQ(s->GetID(), 9);
  EXPECT_FLOAT_EQ(s->GetOwnEmissivity(), 0.4f);
  EXPECT_EQ(s->GetValueA(), 0);  // not in schema 5
  EXPECT_EQ(s->GetEmissivitySource(), "");
}

TEST_F(ModelNames, AnOwnedListReadRegistersItsDocumentOnlyForTheRead) {
  CGlazingSystemList list;
  auto system = std::make_unique<CGlazingSystem>();
  system->m_index = 2;
  system->m_layerCount = 1;
  system->m_name = "Single";
  list.Append(std::move(system));
  CArchive out;
  list.Serialize(out);

  CKaldeDoc doc, other;
  // Starting with nothing registered makes the null check after the read meaningful: the read has
  // to undo its own registration.
  CKaldeDoc::SetLoadingDocument(nullptr);
  CGlazingSystemList read;
  CArchive in(out.Bytes());
  read.SerializeOwned(in, &doc);
  ASSERT_NE(read.Find(2), nullptr);
  EXPECT_EQ(read.Find(2)->m_name, "Single");
  EXPECT_EQ(CKaldeDoc::GetLoadingDocument(), nullptr);  // cleared after

  CKaldeDoc::SetLoadingDocument(&doc);
  CArchive again(out.Bytes());
  read.SerializeOwned(again, &doc);
  EXPECT_EQ(CKaldeDoc::GetLoadingDocument(), &doc);  // it was registered already

  CArchive third(out.Bytes());
  // Here another document is registered than the one passed in. Afterwards the registration is
  // null and does not go back to doc, so a caller that still needs doc has to register it again.
  read.SerializeOwned(third, &other);
  EXPECT_EQ(CKaldeDoc::GetLoadingDocument(), nullptr);
  // Three reads into the same list leave one system: a read replaces the entries and does not
  // append.
  EXPECT_EQ(read.GetCount(), 1);

  // A list that cannot be read still clears the registration.
  std::vector<std::uint8_t> cut = out.Bytes();
  cut.resize(cut.size() / 2);
  CArchive broken(cut);
  EXPECT_ANY_THROW(read.SerializeOwned(broken, &doc));
  EXPECT_EQ(CKaldeDoc::GetLoadingDocument(), nullptr);
}

TEST_F(ModelNames, AShadeMaterialCopiesEveryFieldAndStoresNothing) {
  CShadeMaterial source;
  source.m_id = 12;
  source.m_name = "Cellular";
  for (int i = 0; i < 11; ++i) source.m_values[i] = 0.1f * i;
  for (int i = 0; i < 6; ++i) source.m_furtherValues[i] = -1.0f * i;
  source.m_flag = true;
  source.m_text = "pleated";
  source.m_lastValue = 3.5f;
  CShadeMaterial copy;
  copy.Copy(source);
  EXPECT_EQ(copy.m_id, 12);
  EXPECT_EQ(copy.m_name, "Cellular");
  for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(copy.m_values[i], 0.1f * i);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(copy.m_furtherValues[i], -1.0f * i);
  EXPECT_TRUE(copy.GetFlag());
  EXPECT_EQ(copy.m_text, "pleated");
  EXPECT_FLOAT_EQ(copy.m_lastValue, 3.5f);
  // Even with its fields filled, the record writes no bytes at all, not even a schema word.
  EXPECT_TRUE(Written(copy).empty());
}

TEST_F(ModelNames, PreparingADocumentForLoadingSetsTheLastSnapFlag) {
  CKaldeDoc doc;
  doc.m_snap.orthoMode = 0;
  doc.PrepareForLoad();
  EXPECT_EQ(doc.m_snap.orthoMode, 1);
  // The stored flags keep their values.
  EXPECT_EQ(doc.m_snap.gridSnap, 0);
  EXPECT_EQ(doc.m_snap.angleSnap, 0);
  EXPECT_EQ(doc.m_snap.verticalLock, 1);
  doc.m_snap.orthoMode = 0;
  // The flag was put back to 0 just before, so the 1 found next comes from this call and not from
  // PrepareForLoad above.
  EXPECT_TRUE(doc.OnOpenDocument(""));
  EXPECT_EQ(doc.m_snap.orthoMode, 1);
}
