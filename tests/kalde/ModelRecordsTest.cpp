// The archive records of the model classes: every record written at its newest schema reads
// back to the same bytes, older schemas built by hand load with their defaults, and damaged
// counts are refused.
#include <cmath>

#include "KaldeTestSupport.h"
#include "base/Utilities.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyCavityRecord.h"
#include "kalde/PolyMaterial.h"
#include "kalde/Snap.h"
#include "kalde/UValueList.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

namespace {

// Reads the bytes into a fresh object and writes it again.
template <class T>
std::vector<std::uint8_t> Rewritten(const std::vector<std::uint8_t>& bytes) {
  // Comparing bytes covers the stored fields without an equality operator for each class. The
  // check for remaining bytes catches a reader that stops early, which the rewritten bytes alone
  // might not show.
  T copy;
  CArchive in(bytes);
  copy.Serialize(in);
  EXPECT_EQ(in.Remaining(), 0u);
  return Written(copy);
}

}  // namespace

// The tests work in two ways. Newest records are written by the classes, read back and compared as
// bytes; older or damaged ones are spelled out with RecordBytes, field by field in file order. A
// change to a Serialize method that moves, adds or drops a field in an old schema shows up as
// wrong values or as bytes left over.
class ModelRecords : public KaldeModelTest {};

TEST_F(ModelRecords, EveryRecordReadsBackToTheSameBytes) {
  CBoundaryCondition condition;
  // The accented letters take two bytes each in UTF-8, so a length counted in characters would not
  // match the bytes of this name.
  condition.SetName("Exterior \xC3\xA9t\xC3\xA9", false);
  condition.SetType(1);
  condition.SetH(25.0f);
  condition.SetTemperature(-18.0f);
  condition.SetTr(-20.0f);
  condition.SetHr(4.2f);
  condition.SetEi(0.84f);
  // The two function flags are set before the functions are fetched, because the returned pointers
  // are used below without a null check.
  condition.SetHasHFunction(1);
  condition.SetHasFluxFunction(1);
  condition.GetHFunction()->coefficients[3] = 2.5f;
  condition.GetHFunction()->text = "h(T)";
  condition.GetFluxFunction()->kind = 7;
  condition.SetRadiationFlag(1);
  condition.SetRadiationModel(3);
  condition.SetRelativeHumidity(35.0f);
  condition.SetEmisModifier(0.5f);
  const auto conditionBytes = Written(condition);
  EXPECT_EQ(Rewritten<CBoundaryCondition>(conditionBytes), conditionBytes);

  CCavityGas gas;
  gas.GetMixture().SetPreset(2);
  gas.SetName("Argon 90%");
  gas.SetCount(2);
  // The second component starts as a full copy of the preset's first one, then gets its own
  // fraction and name. The fractions 0.9 and 0.1 add up to 1.
  gas.Component(1) = gas.Component(0);
  gas.Component(0).fraction = 0.9f;
  gas.Component(1).fraction = 0.1f;
  gas.Component(1).name = "Air";
  gas.SetMixtureFlag(1);
  gas.SetMixtureValue(3.5f);
  const auto gasBytes = Written(gas);
  EXPECT_EQ(Rewritten<CCavityGas>(gasBytes), gasBytes);

  CMaterial material;
  material.SetName("Frame cavity", false);
  // SetCavityType hands back the cavity record, which the next lines reach again through
  // GetCavity.
  material.SetCavityType(1)->gasName = "Argon";
  material.GetCavity()->secondCode = 4;
  material.GetCavity()->emissivity1 = 0.3f;
  material.SetAbsorptivity(1, 0.7f);
  material.SetIRTransmittance(0.2f);
  material.SetOpticalValueA(0, 1, 1, 3.0f);
  material.SetOpticalValueB(1, 0, 0, 4.0f);
  const auto materialBytes = Written(material);
  EXPECT_EQ(Rewritten<CMaterial>(materialBytes), materialBytes);

  PolyCavityRecord cavity;
  cavity.heatFlowDirection = 3;
  cavity.width = 12.0f;
  cavity.pressure = 90000.0f;
  cavity.ownValues = true;
  const auto cavityBytes = Written(cavity);
  EXPECT_EQ(Rewritten<PolyCavityRecord>(cavityBytes), cavityBytes);

  CSnap snap;
  snap.gridSnap = 1;
  snap.spacingY = 2.5f;
  const auto snapBytes = Written(snap);
  EXPECT_EQ(Rewritten<CSnap>(snapBytes), snapBytes);

  CUValueList list;
  // AddTag returns the index of the entry, which the setters by index need. The second tag keeps
  // the values it is created with, so the list holds one changed and one unchanged entry.
  const int i = list.AddTag("Frame");
  list.SetCustomLengthAt(i, 80.0f);
  list.SetLengthTypeAt(i, 3);
  list.AddTag("Edge");
  list.SetDefaultLengthType(4);
  const auto listBytes = Written(list);
  EXPECT_EQ(Rewritten<CUValueList>(listBytes), listBytes);

  CStringLibraryList names;
  names.AddUnique("Frame");
  names.AddUnique("Edge");
  const auto nameBytes = Written(names);
  EXPECT_EQ(Rewritten<CStringLibraryList>(nameBytes), nameBytes);
}

TEST_F(ModelRecords, ShapeListsKeepGeometryAttributesAndOwners) {
  CKaldeDoc doc;
  auto polygon = std::make_unique<CPolyMaterial>(&doc, "Aluminum");
  // The vertices run counter-clockwise round a rectangle of 50 by 20, which gives the area of 1000
  // checked after the read.
  for (auto [x, y] : {std::pair{0.f, 0.f}, {50.f, 0.f}, {50.f, 20.f}, {0.f, 20.f}}) polygon->AddPoint(x, y, false, false);
  polygon->SetID(3);
  polygon->SetStringList({"a", "b"});
  polygon->Normalize(true, true);
  // The document takes over the polygon, and the local unique_ptr is empty after the move. The
  // returned pointer is what the segment needs to name its owner.
  CPolyShape* owner = doc.AddShape(std::move(polygon));
  auto segment = std::make_unique<CPolyBC>(&doc, "Interior");
  segment->AddPoint(0, 0, false, false);
  segment->AddPoint(0, 20, false, false);
  segment->SetUFactorTag("Frame", false);
  segment->SetEmissivitySource("Aluminum", false);
  segment->SetOwner(owner);
  segment->Normalize(true, true);
  doc.AddShape(std::move(segment));
  // A segment whose owner is not in the list written.
  CPolyMaterial elsewhere(nullptr, "Wood");
  auto stray = std::make_unique<CPolyBC>(&doc, "Exterior");
  stray->AddPoint(50, 0, false, false);
  stray->AddPoint(50, 20, false, false);
  // This owner is a local object that is in no document, so the written list has no position to
  // store for it.
  stray->SetOwner(&elsewhere);
  stray->Normalize(true, true);
  doc.AddShape(std::move(stray));

  CArchive out;
  doc.SerializeShapes(out);
  CKaldeDoc read;
  CArchive in(out.Bytes());
  read.SerializeShapes(in);
  ASSERT_EQ(read.Shapes().size(), 3u);
  EXPECT_EQ(in.Remaining(), 0u);
  auto* p = dynamic_cast<CPolyMaterial*>(read.Shapes()[0].get());
  auto* s = dynamic_cast<CPolyBC*>(read.Shapes()[1].get());
  auto* t = dynamic_cast<CPolyBC*>(read.Shapes()[2].get());
  ASSERT_TRUE(p && s && t);
  EXPECT_EQ(p->GetName(), "Aluminum");
  EXPECT_EQ(p->GetPointCount(), 4);
  EXPECT_NEAR(p->GetArea(false), 1000.0, 1e-3);
  EXPECT_EQ(p->GetID(), 3);
  EXPECT_EQ(p->GetStringList(), (std::vector<std::string>{"a", "b"}));
  // Identities are the positions 1..n of the written list, not addresses.
  EXPECT_EQ(p->GetSavedIdentity(), 1u);
  EXPECT_EQ(s->GetOwnerIdentity(), 1u);
  // The stored identity 1 is turned back into a pointer to the first shape of the new list.
  EXPECT_EQ(s->GetOwner(), p);
  EXPECT_EQ(s->GetUFactorTag(), "Frame");
  EXPECT_EQ(s->GetEmissivitySource(), "Aluminum");
  // Identity 0 stands for no owner in the list, since positions start at 1. It resolves to a null
  // owner and the segment itself is kept.
  EXPECT_EQ(t->GetOwnerIdentity(), 0u);
  EXPECT_EQ(t->GetOwner(), nullptr);
  EXPECT_TRUE(theUFactorTagNames.ContainsNoCase("Frame"));
  // Written again, the list is the same bytes.
  CArchive again;
  read.SerializeShapes(again);
  EXPECT_EQ(again.Bytes(), out.Bytes());
}

// What a read gives writes the same bytes once it is read back: a clockwise polygon is turned
// once, and one whose area is lost in the rounding of its large terms (both vertex orders
// sum to a negative area) keeps its order instead of turning at every read.
TEST_F(ModelRecords, ShapeListsWriteTheSameBytesOnceReadBack) {
  // The third case mixes vertices of a few units with coordinates around 2 to the power 41.
  // Products of the large ones reach about 2 to the power 82, and terms of a few hundred vanish
  // beside them even in double precision.
  const struct {
    const char* what;
    std::vector<std::pair<float, float>> points;
  } cases[] = {
      {"counter-clockwise rectangle", {{0, 0}, {50, 0}, {50, 20}, {0, 20}}},
      {"clockwise rectangle", {{0, 0}, {0, 20}, {50, 20}, {50, 0}}},
      {"area lost in the rounding",
       {{-16, 6}, {8, -9}, {-0x1p41f, -0x1p40f}, {-0x3p40f, -0x3p40f}, {-0x3p40f, -0x1p41f}, {-5, -12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKaldeDoc doc;
    auto polygon = std::make_unique<CPolyMaterial>(&doc, "Aluminum");
    for (auto [x, y] : c.points) polygon->AddPoint(x, y, false, false);
    doc.AddShape(std::move(polygon));
    CArchive first;
    doc.SerializeShapes(first);
    std::vector<std::uint8_t> written = first.Bytes();
    std::vector<std::vector<std::uint8_t>> rewrites;
    // Each round reads what the round before wrote. The first bytes are not compared with the
    // rewrites, because the first read may turn the polygon; from the first rewrite on, nothing
    // may change.
    for (int round = 0; round < 3; ++round) {
      CKaldeDoc read;
      CArchive in(written);
      read.SerializeShapes(in);
      ASSERT_EQ(read.Shapes().size(), 1u);
      // Turning a polygon may reorder its vertices but must not lose or add one.
      EXPECT_EQ(read.Shapes()[0]->GetPointCount(), static_cast<int>(c.points.size()));
      CArchive out;
      read.SerializeShapes(out);
      written = out.Bytes();
      rewrites.push_back(written);
    }
    EXPECT_EQ(rewrites[1], rewrites[0]);
    EXPECT_EQ(rewrites[2], rewrites[0]);
  }
}

TEST_F(ModelRecords, OlderConditionRecordsLoadWithTheirDefaults) {
  {
    SCOPED_TRACE("schema 0: no tag");
    // The record starts directly with the name, so the reader has to recognise schema 0 by the
    // missing schema word.
    auto bytes = RecordBytes().S("Old").W(0).F(8.0f).F(0.0f).F(21.0f).D(0x0000FF);
    CArchive ar = bytes.Archive();
    CBoundaryCondition c;
    // Hr is set before the read to show that a schema 0 record leaves it alone, while other fields
    // it lacks are given defaults.
    c.SetHr(3.0f);
    c.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(c.GetName(), "Old");
    // The third number of the record, 21, ends up in Tr as well; schema 0 has no separate value
    // for it.
    EXPECT_FLOAT_EQ(c.GetTr(), 21.0f);
    EXPECT_FLOAT_EQ(c.GetEi(), 1.0f);
    EXPECT_FLOAT_EQ(c.GetViewfactor(), 1.0f);
    EXPECT_EQ(c.GetRadiationModel(), 2);
    EXPECT_FLOAT_EQ(c.GetHr(), 3.0f);  // not in the record: kept
    EXPECT_EQ(c.GetFlags(), 0);
  }
  {
    SCOPED_TRACE("schema 3, old type 3");
    // The low byte of the schema word is the schema, here 3. Old type 3 is converted on reading:
    // it becomes type 1 with the flux flag set. The three mode values are 1 here so that a reader
    // that took them over would fail the checks for 0 below.
    auto bytes = RecordBytes().W(0xBB03).S("Flux").W(3).F(0).F(100.0f).F(20.0f).D(0)
                     .F(20.0f).F(1.0f).F(0.9f).F(1.0f).W(0).W(0).W(0).W(0)
                     .W(1).W(1).W(1)  // three mode values, dropped before schema 4
                     .W(0x10);
    CArchive ar = bytes.Archive();
    CBoundaryCondition c;
    c.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(c.GetType(), 1);
    EXPECT_EQ(c.GetFluxFlag(), 1);
    EXPECT_EQ(c.GetConvectionFlag(), 0);
    EXPECT_EQ(c.GetRadiationFlag(), 0);
    EXPECT_EQ(c.GetConstantTemperatureFlag(), 0);
    EXPECT_EQ(c.GetFlags(), 0x10);
  }
  {
    SCOPED_TRACE("schema 4: no Hr and no owner marker");
    // The run of numbers after the first D field is one shorter than in the schema 3 record above,
    // because Hr is absent. A reader that expected it would take the following fields from the
    // wrong places.
    auto bytes = RecordBytes().W(0xBB04).S("Four").W(0).F(8.0f).F(0).F(20.0f).D(0)
                     .F(20.0f).F(0.9f).F(1.0f).W(0).W(0).W(0).W(0)
                     .W(1).W(0).W(0).W(0).W(0);
    CArchive ar = bytes.Archive();
    CBoundaryCondition c;
    c.SetHr(5.0f);
    c.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    // Hr goes from 5 to 0 here, whereas the schema 0 read kept the value it found. The two cases
    // must stay different.
    EXPECT_FLOAT_EQ(c.GetHr(), 0.0f);
    EXPECT_FLOAT_EQ(c.GetEi(), 0.9f);
    EXPECT_FLOAT_EQ(c.GetRelativeHumidity(), 50.0f);
  }
}

TEST_F(ModelRecords, DocumentLocalEntriesAreWrittenOnlyWithTheOverrideUnderTheirPlainName) {
  CBoundaryCondition condition;
  condition.SetName("sill:Interior", false);
  condition.SetDocumentLocal();
  // Without the override a document-local entry leaves no trace in the archive, so whatever counts
  // the entries of a library has to leave it out too.
  EXPECT_TRUE(Written(condition).empty());
  condition.SetStoreOverride();
  CBoundaryCondition read;
  CArchive in(Written(condition));
  read.Serialize(in);
  // The part up to the colon is dropped on writing: sill:Interior is stored as Interior.
  EXPECT_EQ(read.GetName(), "Interior");

  CMaterial material;
  material.SetName("sill:Steel", false);
  material.SetDocumentLocal();
  EXPECT_TRUE(Written(material).empty());
  // The material follows the same rule as the condition: nothing is written until the override is
  // set, and then the plain name is.
  material.SetStoreOverride();
  CMaterial readMaterial;
  CArchive materialIn(Written(material));
  readMaterial.Serialize(materialIn);
  EXPECT_EQ(readMaterial.GetName(), "Steel");
}

TEST_F(ModelRecords, GasRecordsOfOlderSchemasAndDamagedCounts) {
  // The numbers 1 to 11 follow the code and the name, so a field's value tells its position:
  // molecularWeight is second and reads 2, specificHeatC is last and reads 11.
  auto component = [](RecordBytes& b) {
    b.D(1).S("Air");
    for (int i = 0; i < 11; ++i) b.F(static_cast<float>(i + 1));
  };
  RecordBytes v1;
  v1.W(0xBB01).S("Old air").W(0).D(1).D(0);
  component(v1);
  CCavityGas gas;
  // Both mixture values are set before the read, so that finding them afterwards proves the record
  // did not touch them.
  gas.SetMixtureFlag(1);
  gas.SetMixtureValue(7.0f);
  CArchive ar = v1.Archive();
  gas.Serialize(ar);
  EXPECT_EQ(ar.Remaining(), 0u);
  EXPECT_EQ(gas.GetCount(), 1);
  EXPECT_FLOAT_EQ(gas.Component(0).molecularWeight, 2.0f);
  EXPECT_FLOAT_EQ(gas.Component(0).specificHeatC, 11.0f);
  EXPECT_EQ(gas.GetMixtureFlag(), 1);  // not in a schema-1 record: kept
  EXPECT_FLOAT_EQ(gas.GetMixtureValue(), 7.0f);

  // A negative count reads no components (the end of a run of gases).
  CArchive end = RecordBytes().W(0xBB02).S("").W(0).D(0xFFFFFFFF).D(0).W(0).F(0).Archive();
  CCavityGas endGas;
  endGas.Serialize(end);
  // The stored 0xFFFFFFFF is read as the signed value -1 and kept as it is, not raised to 0. Code
  // that uses GetCount can therefore meet a negative number.
  EXPECT_EQ(endGas.GetCount(), -1);
  EXPECT_EQ(end.Remaining(), 0u);

  // Eleven components do not fit a mixture: the record is refused before any is read.
  RecordBytes eleven;
  // The eleven components really follow in the bytes, so the exception comes from the count and
  // not from running out of data.
  eleven.W(0xBB02).S("Too many").W(0).D(11).D(0);
  for (int i = 0; i < 11; ++i) component(eleven);
  CArchive tooMany = eleven.Archive();
  CCavityGas refused;
  EXPECT_THROW(refused.Serialize(tooMany), ArchiveError);
}

TEST_F(ModelRecords, MaterialRecordsOfOlderSchemas) {
  {
    SCOPED_TRACE("schema 0 whose name starts with the bytes 00 BB");
    // The word 0xBB00 is no schema word: it is read again as the name's length byte 0 ...
    RecordBytes b;
    b.W(0xBB00);  // an empty name (length 0), then 0xBB as the first byte of the conductivity
    b.B(0x00).B(0x00).B(0x20);  // with these: conductivity bytes BB 00 00 20
    b.F(0.5f).D(0x102030).W(0);
    CArchive ar = b.Archive();
    CMaterial m;
    m.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    // An empty name together with the absorptivity 0.5 below shows that the reader went back over
    // both bytes of the word. Had it gone back too far or not far enough, the later fields would
    // be shifted.
    EXPECT_EQ(m.GetName(), "");
    EXPECT_FLOAT_EQ(m.GetAbsorptivity(0), 0.5f);
    // The record holds no emissivity, so this 0.9 is the default.
    EXPECT_FLOAT_EQ(m.GetEmissivity(0), 0.9f);
    EXPECT_EQ(m.GetColor(), 0x102030u);
  }
  {
    SCOPED_TRACE("schema 5 on a fresh object");
    CArchive ar = RecordBytes().W(0xBB05).S("Steel").F(50.0f).F(0.8f).F(0.3f).D(0).W(0).W(0x08).Archive();
    CMaterial m;
    m.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    // The values 0.5 and 0.9 at index 1 appear nowhere in the record, which has 0.8 and 0.3. They
    // are the defaults for what schema 5 does not store at that index.
    EXPECT_FLOAT_EQ(m.GetAbsorptivity(1), 0.5f);
    EXPECT_FLOAT_EQ(m.GetEmissivity(1), 0.9f);
    EXPECT_TRUE(m.IsFromLibraryFile());
  }
  struct OpticalCase {
    int schema;
    float a010, a011, a110;
  };
  // Values 1..16 in file order: schema 10 reads A010 first, schemas 8 and 9 A011 first.
  for (const OpticalCase c : {OpticalCase{10, 1, 5, 2}, OpticalCase{9, 5, 1, 6}, OpticalCase{8, 5, 1, 6}}) {
    SCOPED_TRACE(c.schema);
    RecordBytes b;
    b.W(static_cast<std::uint16_t>(0xBB00 | c.schema)).S("Glass").F(1.0f).F(0.1f).F(0.84f).D(0).W(0);
    b.F(0.2f).F(0.8f).F(0.0f).B(0).W(0);
    // Each value is its own position in the file. In schema 10, A010 is 1, A110 is 2 and A011 is
    // 5; in schemas 8 and 9, A011 is 1 while A010 is 5 and A110 is 6. The first index moves
    // fastest, and the two groups of four change places.
    for (int i = 1; i <= 16; ++i) b.F(static_cast<float>(i));
    // Schema 8 ends with a text and a number that are read and thrown away. They still have to be
    // consumed, or the next record would start in the wrong place.
    if (c.schema == 8) b.S("dropped").D(42);
    CArchive ar = b.Archive();
    CMaterial m;
    m.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_FLOAT_EQ(m.GetOpticalValueA(0, 1, 0), c.a010);
    EXPECT_FLOAT_EQ(m.GetOpticalValueA(0, 1, 1), c.a011);
    EXPECT_FLOAT_EQ(m.GetOpticalValueA(1, 1, 0), c.a110);
    // Indexes run from 0 to 1, so 2 is the first one refused.
    EXPECT_THROW(m.GetOpticalValueA(2, 0, 0), std::out_of_range);
  }
  {
    SCOPED_TRACE("cavity record of schema 4 and of schema 3");
    CArchive v4 = RecordBytes().W(0xBB04).S("Cavity").F(1).F(0.5f).F(0.9f).D(0).W(1).W(0)
                      .S("Argon").W(1).W(3).Archive();
    CMaterial m;
    m.Serialize(v4);
    EXPECT_EQ(v4.Remaining(), 0u);
    ASSERT_NE(m.GetCavity(), nullptr);
    EXPECT_EQ(m.GetCavity()->gasName, "Argon");
    EXPECT_EQ(m.GetCavity()->firstCode, 1);
    EXPECT_EQ(m.GetCavity()->secondCode, 3);
    EXPECT_FLOAT_EQ(m.GetCavity()->emissivity1, 0.9f);
    CArchive v3 = RecordBytes().W(0xBB03).S("Cavity").F(1).F(0.5f).F(0.9f).D(0).W(2).W(0)
                      .S("Air").W(9).F(0).F(0).F(0).F(0).F(0).F(0).W(1).W(3).D(0).Archive();
    CMaterial old;
    old.Serialize(v3);
    EXPECT_EQ(v3.Remaining(), 0u);
    // The words 9, 1 and 3 all stand in the schema 3 record, yet secondCode is 0: none of them is
    // taken for it.
    EXPECT_EQ(old.GetCavity()->secondCode, 0);
  }
}

TEST_F(ModelRecords, WritingACavityMaterialWithoutItsRecordWritesTheDefaultRecord) {
  // A cavity type read from a solid record: no cavity record in memory.
  CMaterial m;
  m.SetName("Bare cavity", false);
  // SetType changes the type alone, unlike SetCavityType, which also provides the record. The
  // object is then a cavity by type with a null record, and writing must cope with that.
  m.SetType(1);
  ASSERT_EQ(m.GetCavity(), nullptr);
  const auto bytes = Written(m);
  CMaterial read;
  CArchive in(bytes);
  read.Serialize(in);
  EXPECT_EQ(in.Remaining(), 0u);
  // The type promises a cavity record to the reader, so the writer fills in a default one. The
  // material read back therefore has a record that the written one lacked.
  ASSERT_NE(read.GetCavity(), nullptr);
  EXPECT_EQ(read.GetCavity()->gasName, CavityRecord().gasName);
  EXPECT_FLOAT_EQ(read.GetCavity()->emissivity2, 0.9f);
}

TEST_F(ModelRecords, OlderCavityAndTagRecords) {
  struct CavityCase {
    const char* name;
    std::uint16_t word;  // 0 for a record without a schema word
    std::uint16_t direction;
    float parameter;
    int expectedDirection;
    float expectedParameter;
    bool ownValues;
    float pressure;
  };
  // Schema 1 keeps the parameter 50 and takes the default pressure 101300. In schema 3, direction
  // 2 becomes 3 and the parameter 200000 becomes 0. In schema 4, direction 2 stays 2 and the
  // parameter -1 becomes 0. The last two read their own pressure, 95000.
  for (const CavityCase c : {CavityCase{"schema 1", 0xBB01, 0, 50.0f, 0, 50.0f, true, 101300.0f},
                             CavityCase{"schema 3", 0xBB03, 2, 200000.0f, 3, 0.0f, false, 95000.0f},
                             CavityCase{"schema 4", 0xBB04, 2, -1.0f, 2, 0.0f, false, 95000.0f}}) {
    SCOPED_TRACE(c.name);
    RecordBytes b;
    b.W(c.word).W(c.direction);
    for (int i = 0; i < 6; ++i) b.F(1.0f);
    b.W(0).F(c.parameter);
    // The low byte of the word is the schema: 0xBB03 gives 3. The lines below add the fields in
    // the schema where each first appears.
    const int v = c.word & 0xFF;
    if (v >= 1) b.F(2.0f);
    if (v >= 2) b.W(0);
    if (v >= 3) b.F(95000.0f);
    CArchive ar = b.Archive();
    PolyCavityRecord r;
    r.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(r.heatFlowDirection, c.expectedDirection);
    EXPECT_FLOAT_EQ(r.cavityParameter, c.expectedParameter);
    EXPECT_EQ(r.ownValues, c.ownValues);
    EXPECT_FLOAT_EQ(r.pressure, c.pressure);
  }

  struct TagCase {
    const char* name;
    std::uint16_t word;
    std::uint16_t lengthType;
    int expectedType;
  };
  // A record without a length type gets 2. Type 5 is still accepted, 6 turns into -1, and 65535,
  // which is -1 in sixteen bits, gives -1 as well.
  for (const TagCase c : {TagCase{"schema 0", 0, 0, 2}, TagCase{"schema 1", 0xBB01, 1, 1},
                          TagCase{"schema 3, type 5", 0xBB03, 5, 5}, TagCase{"schema 3, type 6", 0xBB03, 6, -1},
                          TagCase{"schema 3, -1 as 65535", 0xBB03, 0xFFFF, -1}}) {
    SCOPED_TRACE(c.name);
    RecordBytes b;
    // A word of 0 means that no schema word is written at all; the record then begins with the tag
    // name, and the schema counts as 0.
    if (c.word) b.W(c.word);
    b.S("Frame").F(-12.5f).F(30.0f).F(40.0f).F(500.0f);
    const int v = c.word & 0xFF;
    if (v >= 2) b.F(80.0f);
    if (v >= 3) b.F(1).F(2).F(0.5f).F(0.25f);
    b.F(40.0f);
    if (v >= 1) b.W(c.lengthType);
    CArchive ar = b.Archive();
    CUValueEntry e;
    e.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(e.lengthType, c.expectedType);
    EXPECT_FLOAT_EQ(e.customLength, v >= 2 ? 80.0f : 0.0f);
    // Before schema 3 the angle is not stored and defaults to 0.7853982, a quarter of pi or 45
    // degrees in radians.
    EXPECT_FLOAT_EQ(e.angleA, v >= 3 ? 0.5f : 0.7853982f);
  }
}

namespace {

// The class header of a new CPolyMaterial object.
void OldGlazingPolygon(RecordBytes& b) {
  // 0xFFFF announces a class not seen before in this archive. The class schema 2 and the name's
  // length follow, 13 for CPolyMaterial, and then the letters without a terminator.
  b.W(0xFFFF).W(2).W(13);
  for (char c : std::string("CPolyMaterial")) b.B(static_cast<std::uint8_t>(c));
}

}  // namespace

TEST_F(ModelRecords, OlderShapeRecordsAndTheLayerNumberingOfEachRead) {
  // Five polygons of schema 3: glazing system 2 four times after one of system 1.
  RecordBytes b;
  b.W(5);
  const int systems[5] = {1, 2, 2, 2, 2};
  for (int i = 0; i < 5; ++i) {
    // The class is spelled out for the first polygon only. Later ones refer to it by its number in
    // the archive, 1, with the high bit set.
    if (i == 0) OldGlazingPolygon(b);
    else b.W(0x8001);  // the class read before
    // The glazing system sits in the high byte of the second field: system 2 gives 0x0203. The low
    // byte is 3 in all five polygons.
    b.W(0xBB03).S("Glass").W(static_cast<std::uint16_t>((systems[i] << 8) | 3)).W(1)
        .Points({{0, 0}, {6, 0}, {6, 100}, {0, 100}}).F(1.0f).F(0.0f);
  }
  // The same bytes are read twice into separate documents. A layer count carried over from the
  // first read would give other numbers in the second.
  for (int read = 0; read < 2; ++read) {
    SCOPED_TRACE(read);
    CKaldeDoc doc;
    CArchive ar = b.Archive();
    doc.SerializeShapes(ar);
    ASSERT_EQ(doc.Shapes().size(), 5u);
    // The count restarts at every read of a model, and where the system changes.
    const int expected[5] = {0, 0, 0, 1, 1};
    // The polygon of system 1 gets 0. The four of system 2 start again at 0 and get 0, 0, 1, 1, so
    // two neighbours share a number before it goes up.
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(doc.Shapes()[i]->GetLayerNumber(), expected[i]) << i;
      EXPECT_EQ(doc.Shapes()[i]->GetParentID(), -1);
      EXPECT_EQ(doc.Shapes()[i]->GetFlags() & ShapeFlags::kCavityRecord, 0);
      EXPECT_EQ(doc.Shapes()[i]->GetSavedIdentity(), 0u);
    }
  }

  {
    SCOPED_TRACE("schema 6 with the cavity bit: flags cleared, no cavity record");
    // The flag word 0x10 holds the cavity bit, followed by the saved identity 7 and the enclosure
    // number 2. The bit must go because no cavity record is built; left set, it would promise data
    // while GetCavityData returns null.
    CArchive ar = RecordBytes().W(0xBB06).S("Air gap").W(1).W(1).Points({{0, 0}, {5, 0}, {5, 5}}).F(0).F(0)
                      .F(0).F(0).W(0x10).D(7).W(2).Archive();
    CPolyMaterial p;
    p.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(p.GetFlags() & ShapeFlags::kCavityRecord, 0);
    EXPECT_EQ(p.GetCavityData(), nullptr);
    EXPECT_EQ(p.GetSavedIdentity(), 7u);
    EXPECT_EQ(p.GetEnclosureNumber(), 2);
  }

  // The schema word is the same with and without the source text, so the record alone does not
  // tell whether the text follows.
  auto segment9 = [](RecordBytes& r, bool withSource) {
    r.W(0xBB09).S("Interior").S("Edge").D(1).W(0).D(0).Points({{0, 0}, {0, 10}}).W(0).F(0).F(0).W(0).F(0.84f)
        .F(21.0f).W(4).D(0).D(0).W(5).W(1);
    if (withSource) r.S("Aluminum");
  };
  {
    SCOPED_TRACE("schema 9 of a file of writer version 7.5.1.0: no emissivity source");
    CKaldeDoc doc;
    // The writer version has to be known before the shapes are read, since it decides whether a
    // schema 9 segment ends with an emissivity source.
    doc.m_writerVersion = "Version 7.5.1.0";
    RecordBytes r;
    r.W(2).W(0xFFFF).W(2).W(7);
    for (char c : std::string("CPolyBC")) r.B(static_cast<std::uint8_t>(c));
    segment9(r, false);
    // A second segment follows at once. If the reader looked for a source after the first, it
    // would take this class reference for text and the second segment would be misread, which is
    // why the checks use that one.
    r.W(0x8001);
    segment9(r, false);
    CArchive ar = r.Archive();
    doc.SerializeShapes(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    ASSERT_EQ(doc.Shapes().size(), 2u);
    auto* s = dynamic_cast<CPolyBC*>(doc.Shapes()[1].get());
    EXPECT_EQ(s->GetEmissivitySource(), "");
    EXPECT_EQ(s->GetID(), 4);
    EXPECT_EQ(s->GetAuxiliaryValue(), 5);
    EXPECT_EQ(s->GetMaterialSide(), 1);
    EXPECT_FLOAT_EQ(s->GetOwnEmissivity(), 0.84f);
  }
  {
    SCOPED_TRACE("schema 8: the auxiliary value, no material side");
    CArchive ar = RecordBytes().W(0xBB08).S("Interior").S("").D(0).W(0).D(0).Points({{0, 0}, {10, 0}}).W(0).F(0)
                      .F(0).W(0).F(0.9f).F(0).W(0).D(0).D(0).W(6).Archive();
    CPolyBC s;
    // The side is set before the read and is still 1 afterwards, because schema 8 has no field for
    // it.
    s.SetMaterialSide(1);
    s.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(s.GetAuxiliaryValue(), 6);
    EXPECT_EQ(s.GetMaterialSide(), 1);
    // Horizontal two-vertex segments are degenerate.
    EXPECT_TRUE(s.IsDegenerate());
  }
  {
    SCOPED_TRACE("a material polygon without vertices is not kept");
    RecordBytes r;
    // Two shapes are announced and both are read in full, so that the second starts at the right
    // byte. The empty one is then dropped, and the list ends up shorter than its stored count.
    r.W(2);
    OldGlazingPolygon(r);
    r.W(0xBB03).S("Empty").W(1).W(1).Points({}).F(0).F(0);
    r.W(0x8001).W(0xBB03).S("Kept").W(1).W(1).Points({{0, 0}, {1, 0}, {1, 1}}).F(0).F(0);
    CKaldeDoc doc;
    CArchive ar = r.Archive();
    doc.SerializeShapes(ar);
    ASSERT_EQ(doc.Shapes().size(), 1u);
    EXPECT_EQ(doc.Shapes()[0]->GetName(), "Kept");
  }
}

TEST_F(ModelRecords, DamagedShapeListsAreRefused) {
  struct Case {
    const char* name;
    RecordBytes bytes;
  };
  RecordBytes header;
  header.W(0xFFFF).W(2).W(7);
  for (char c : std::string("CPolyBC")) header.B(static_cast<std::uint8_t>(c));
  std::vector<Case> cases;
  // 40000 shapes are announced and no byte follows.
  cases.push_back({"count beyond the bytes", RecordBytes().W(40000)});
  {
    RecordBytes b;
    b.W(1).W(0xFFFF).W(1).W(7);  // the class of another schema
    for (char c : std::string("CPolyBC")) b.B(static_cast<std::uint8_t>(c));
    cases.push_back({"schema of the class", b});
  }
  {
    RecordBytes b = header;
    // The header has no shape count, so the count 2 is put in front of it, low byte first. The
    // segment that follows is complete, which leaves the repeated object as the reason for the
    // refusal.
    b.bytes.insert(b.bytes.begin(), {2, 0});
    b.W(0xBB09).S("x").S("").D(0).W(0).D(0).Points({{0, 0}, {0, 1}}).W(0).F(0).F(0).W(0).F(0).F(0).W(0).D(0).D(0)
        .W(0).W(0).S("");
    // Classes and objects share one numbering in the archive: the class is 1 and the first object
    // 2. Accepting this reference would give two entries of the list the same shape.
    b.W(2);  // the object read before, a second time
    cases.push_back({"an object twice", b});
  }
  {
    RecordBytes b;
    // One shape is announced, and the tag 0 that follows means a null object. It is refused on
    // reading, so a null pointer does not get into the list.
    b.W(1).W(0);
    cases.push_back({"a null shape", b});
  }
  {
    RecordBytes b;
    // The header is well formed and names a class of the model, but that class is not a shape. The
    // reader has to check the type of the object as well as the header.
    b.W(1).W(0xFFFF).W(1).W(12);
    for (char c : std::string("CUValueEntry")) b.B(static_cast<std::uint8_t>(c));
    b.W(0xBB01).S("t").F(0).F(0).F(0).F(0).F(0).W(0);
    cases.push_back({"another class", b});
  }
  {
    RecordBytes b = header;
    b.bytes.insert(b.bytes.begin(), {1, 0});
    b.W(0xBB09).S("x").S("").D(0).W(0).D(0).W(5000).F(0);  // 5000 points announced
    cases.push_back({"points beyond the bytes", b});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKaldeDoc doc;
    CArchive ar = c.bytes.Archive();
    // The type of the exception is part of the check: a damaged list has to end in ArchiveError,
    // not in a failed allocation or some other exception.
    EXPECT_THROW(doc.SerializeShapes(ar), ArchiveError);
  }
}
