// The gas and material library files, the material CSV import with its report, the CSV
// export and the default entries.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "KaldeTestSupport.h"
#include "base/Units.h"

namespace fs = std::filesystem;

namespace {

// The folder carries the process id, so test programs running side by side do not overwrite each
// other's files. Within one process the same name gives the same path, which lets a test write a
// file and name it again later.
fs::path TempFile(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("fenrik-kalde-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / name;
}

// Binary mode keeps line ends as given. The import test mixes "\n" and "\r\n" on purpose, and a
// translating stream could change them.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Reads the bytes unchanged, so that sizes and line ends can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

class LibraryFiles : public KaldeModelTest {};

// Saves the gases, copies what should have been written, then loads the file in three ways:
// replacing the list, appending to it, and from a missing or damaged file. The copies serve as the
// reference throughout, so they must be taken before the first load replaces the gases.
TEST_F(LibraryFiles, GasLibraryWritesReadsBackAndComparesEqual) {
  theCavityGasList.CreateDefaults();
  ASSERT_EQ(theCavityGasList.GetCount(), 3);
  EXPECT_EQ(theCavityGasList.GetAt(0)->GetName(), "Air");
  EXPECT_EQ(theCavityGasList.GetAt(1)->GetName(), "Argon");
  EXPECT_EQ(theCavityGasList.GetAt(2)->GetName(), "Krypton");
  // A model's own gas is not written, and stands behind the others afterwards.
  auto* local = new CCavityGas("sill:Xenon", 0, nullptr);
  local->SetDocumentLocal();
  auto* mix = new CCavityGas("Argon/Air", 0, nullptr);
  // The count is set before the components are filled in, because Component(1) needs a second
  // slot. The mixture takes Argon first and Air second, the reverse of their list order, with
  // fractions 0.9 and 0.1 that add up to 1.
  mix->SetCount(2);
  mix->Component(0) = theCavityGasList.GetAt(1)->Component(0);
  mix->Component(1) = theCavityGasList.GetAt(0)->Component(0);
  mix->Component(0).fraction = 0.9f;
  mix->Component(1).fraction = 0.1f;

  const fs::path file = TempFile("gases.lib");
  ASSERT_TRUE(theCavityGasList.SaveLibrary(file));
  // The local gas was created before the mixture, so it stood at index 3 and the mixture at 4.
  // Saving has moved it to the end.
  EXPECT_EQ(theCavityGasList.GetAt(theCavityGasList.GetCount() - 1), local);

  // Four gases are expected here: Air, Argon, Krypton and the mixture. They are copied by value
  // since the load below clears the list they stand in.
  std::vector<std::unique_ptr<CCavityGas>> saved;
  for (CCavityGas* g : theCavityGasList.Items()) {
    if (g->IsDocumentLocal()) continue;
    auto copy = std::make_unique<CCavityGas>();
    copy->Copy(*g);
    saved.push_back(std::move(copy));
  }
  theCavityGasList.m_libraryPath = file.string();
  // The second argument 1 clears the list before reading, so the local gas disappears too and the
  // count equals that of the saved gases. With 0, as further down, the file's gases are appended.
  ASSERT_EQ(theCavityGasList.LoadLibrary(0, 1), 0);
  ASSERT_EQ(theCavityGasList.GetCount(), static_cast<int>(saved.size()));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(saved[i]->GetName());
    const CCavityGas& g = *theCavityGasList.GetAt(static_cast<int>(i));
    EXPECT_EQ(g.GetName(), saved[i]->GetName());
    EXPECT_TRUE(g.IsSame(*saved[i]));
    EXPECT_EQ(g.IsAutomatic(), saved[i]->IsAutomatic());
  }
  // Filling the list from its library does not count as a change that needs saving.
  EXPECT_FALSE(theCavityGasList.IsModified());
  // Appending without clearing keeps the earlier gases first.
  CCavityGas* firstAir = theCavityGasList.FindByName("Air");
  ASSERT_EQ(theCavityGasList.LoadLibrary(0, 0), 0);
  // Equal names are not merged on appending: 4 gases become 8. A lookup by name returns the first
  // match, so pointers found earlier stay the ones in use.
  EXPECT_EQ(theCavityGasList.GetCount(), 2 * static_cast<int>(saved.size()));
  EXPECT_EQ(theCavityGasList.FindByName("Air"), firstAir);
  // A missing or damaged file fails and keeps what was read before the damage.
  theCavityGasList.m_libraryPath = TempFile("none.lib").string();
  EXPECT_EQ(theCavityGasList.LoadLibrary(0, 1), -1);
  // Cutting 10 bytes off the end damages the last gas and leaves the ones before it whole. Of 4
  // saved gases 3 are therefore read, although the load reports failure.
  std::string bytes = ReadText(file);
  WriteText(TempFile("damaged.lib"), bytes.substr(0, bytes.size() - 10));
  theCavityGasList.m_libraryPath = TempFile("damaged.lib").string();
  EXPECT_EQ(theCavityGasList.LoadLibrary(0, 1), -1);
  EXPECT_EQ(theCavityGasList.GetCount(), static_cast<int>(saved.size()) - 1);
}

// The same round trip for materials, with the parts that are easiest to lose: a cavity record, a
// name with quotes and a comma, single optical values, the current material, and a model's own
// material that must stay out of the file.
TEST_F(LibraryFiles, MaterialLibraryWritesReadsBackAndComparesEqual) {
  theMaterialList.CreateDefaults();
  auto* cavity = new CMaterial("Frame cavity", 0.0f, 0x00FF00, true);
  // SetCavityType creates the cavity record and returns it, and GetCavity then reaches the same
  // record. A material without a cavity type has none.
  cavity->SetCavityType(1)->gasName = "Argon";
  cavity->GetCavity()->secondCode = 5;
  auto* glass = new CMaterial("Glass, \"clear\"", 1.0f, 0x808080, true);
  glass->SetEmissivity(1, 0.15f);
  glass->SetOpticalValueB(1, 1, 0, 0.6f);
  auto* local = new CMaterial("sill:Steel", 50.0f, 0, true);
  local->SetDocumentLocal();
  theMaterialList.SetCurrent("Frame cavity");

  const fs::path file = TempFile("materials.lib");
  ASSERT_TRUE(theMaterialList.SaveLibrary(file));
  std::vector<std::unique_ptr<CMaterial>> saved;
  for (CMaterial* m : theMaterialList.Items()) {
    if (m->IsDocumentLocal()) continue;
    auto copy = std::make_unique<CMaterial>();
    copy->Copy(*m);
    saved.push_back(std::move(copy));
  }
  // The two defaults, "Frame cavity" and the glass. "sill:Steel" is local to a model and is left
  // out.
  ASSERT_EQ(saved.size(), 4u);
  theMaterialList.m_libraryPath = file.string();
  ASSERT_EQ(theMaterialList.LoadLibrary(0, 1, 0), 0);
  ASSERT_EQ(theMaterialList.GetCount(), 4);
  for (std::size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(saved[i]->GetName());
    const CMaterial& m = *theMaterialList.GetAt(static_cast<int>(i));
    EXPECT_EQ(m.GetName(), saved[i]->GetName());
    EXPECT_TRUE(m.IsSame(*saved[i]));
    // Colour and one optical value are compared on their own in addition to IsSame, so the test
    // does not depend on IsSame covering them.
    EXPECT_EQ(m.GetColor(), saved[i]->GetColor());
    EXPECT_FLOAT_EQ(m.GetOpticalValueB(1, 1, 0), saved[i]->GetOpticalValueB(1, 1, 0));
  }
  // Compared by name, since the objects in the list are new after the load and an earlier pointer
  // would be of no use.
  EXPECT_EQ(theMaterialList.GetCurrentMaterial()->GetName(), "Frame cavity");
  EXPECT_EQ(theMaterialList.FindByName("Frame cavity")->GetCavity()->gasName, "Argon");
}

// The defaults are created while IP units are shown, and the former unit system is back before the
// values are read. A conversion applied while creating them would show as a conductivity other
// than 160 for aluminum.
TEST_F(LibraryFiles, CreateDefaultsStoresSIValuesWhateverUnitsAreShown) {
  const int shown = theUnitSystem;
  theUnitSystem = 0;  // IP shown
  theMaterialList.CreateDefaults();
  theUnitSystem = shown;
  EXPECT_FLOAT_EQ(theMaterialList.GetConductivity("Aluminum"), 160.0f);
  EXPECT_FLOAT_EQ(theMaterialList.GetConductivity("Wood"), 0.14f);
  // 6553700 is 0x640064: 100 in the lowest and in the third byte, 0 between them.
  EXPECT_EQ(theMaterialList.GetColor("Wood"), 6553700u);
  EXPECT_EQ(theMaterialList.GetCurrentMaterial()->GetName(), "Wood");
}

// One import with good and bad lines mixed. Bad lines are skipped and reported in file order, and
// the good ones are still taken, so the call succeeds. The expected report is compared as a whole,
// which fixes both the wording and the order of the messages.
TEST_F(LibraryFiles, CsvImportTakesGoodLinesAndReportsEachBadOne) {
  auto* existing = new CMaterial("Wood", 0.2f, 0, true);
  // Gives the old "Wood" a cavity record, so that the check further down can tell a full overwrite
  // from one that only replaces the numbers.
  existing->SetCavityType(1);
  // A line is reported under its own index. "no comma here" has none to read and gets the previous
  // index plus one: 7 + 1 = 8. A number field must have a comma after it, so index 11, which ends
  // after "1,0.5", is reported for Absorptivity although 0.5 is there. Type 0 is taken, 2 is
  // refused as invalid, and 5 and -1 as out of range.
  const std::string text =
      "Index,Name,Conductivity,Absorptivity,Emissivity,Color,Type\n"
      "7,\"Steel\",50,0.8,0.9,0x808080,0\n"
      "no comma here\n"
      "9,Unquoted,1,1,1,0x000000,0\n"
      "10,\"Bad conductivity\"\n"
      "11,\"Bad absorptivity\",1,0.5\n"
      "12,\"Bad emissivity\",1,0.5,0.5\n"
      "13,\"Bad colour\",1,0.5,0.5,0x000000\n"
      "14,\"Cavity\",1,0.5,0.5,0x000000,2\n"
      "15,\"Out of range\",1,0.5,0.5,0x000000,5\n"
      "16,\"Negative\",1,0.5,0.5,0x000000,-1\n"
      "17,\"Not a number\",abc,0.5,0.5,0x000000,0\n"
      "18,\"Wood\",0.16,0.4,0.8,0x102030,0\r\n"
      "19,\"Quote \"\"Q\"\", comma\",2,0.5,0.5,0xFF0000,0\n";
  const fs::path file = TempFile("import.csv");
  WriteText(file, text);
  std::string report;
  ASSERT_EQ(theMaterialList.ImportCsv(file.string(), false, &report), 0);
  EXPECT_EQ(report,
            "index 8 has wrong format\r\n"
            "index 9 has wrong material name\r\n"
            "index 10 has wrong format for Conductivity\r\n"
            "index 11 has wrong format for Absorptivity\r\n"
            "index 12 has wrong format for Emissivity\r\n"
            "index 13 has wrong format for Color\r\n"
            "index 14 has invalid type 2\r\n"
            "Type of index 15 is out of range (1 to 4)\r\n"
            "Type of index 16 is out of range (1 to 4)\r\n"
            "index 17 has wrong format\r\n");
  const CMaterial* steel = theMaterialList.FindByName("Steel");
  ASSERT_NE(steel, nullptr);
  EXPECT_FLOAT_EQ(steel->GetConductivity(), 50.0f);
  EXPECT_FLOAT_EQ(steel->GetAbsorptivity(1), 0.8f);
  EXPECT_FLOAT_EQ(steel->GetEmissivity(1), 0.9f);
  EXPECT_EQ(steel->GetColor(), 0x808080u);
  EXPECT_TRUE(steel->IsFromLibraryFile());
  // An existing material is overwritten whole: it is a solid without cavity record now.
  EXPECT_EQ(theMaterialList.FindByName("Wood"), existing);
  EXPECT_FLOAT_EQ(existing->GetConductivity(), 0.16f);
  EXPECT_EQ(existing->GetType(), 0);
  EXPECT_EQ(existing->GetCavity(), nullptr);
  // The file writes red first, 0x102030, while a material holds red in the lowest byte: 0x302010.
  // The grey of "Steel" reads the same both ways and could not show a mix-up.
  EXPECT_EQ(existing->GetColor(), 0x302010u);
  // A doubled quote inside a quoted name stands for one quote, and a comma inside the quotes does
  // not end the field.
  EXPECT_NE(theMaterialList.FindByName("Quote \"Q\", comma"), nullptr);
  EXPECT_EQ(theMaterialList.FindByName("Cavity"), nullptr);
  // "Steel", "Wood" and the quoted name; none of the ten reported lines left an entry behind.
  EXPECT_EQ(theMaterialList.GetCount(), 3);

  // A file of nothing but bad lines takes nothing; as a library it is refused.
  WriteText(file, "header\nno comma\n");
  EXPECT_EQ(theMaterialList.ImportCsv(file.string(), false, &report), -1);
  theMaterialList.m_libraryPath = file.string();
  // The third argument 1 reads the library as CSV. The clearing flag is set as well, yet the three
  // materials stay, so a refused CSV file costs nothing.
  EXPECT_EQ(theMaterialList.LoadLibrary(0, 1, 1), 2);
  EXPECT_EQ(theMaterialList.GetCount(), 3);  // a CSV library never clears the list
}

// Compares the exported text byte for byte and then imports it again. The second name holds
// quotes, a comma and a line end, so the reader has to go on past the end of a text line while it
// is inside quotes.
TEST_F(LibraryFiles, CsvExportQuotesNamesAndReadsBack) {
  new CMaterial("Plain", 1.5f, 0x0000FF, true);
  new CMaterial("With \"quotes\", a comma\nand a line end", 0.25f, 0x00FF00, true);
  auto* cavity = new CMaterial("Cavity", 0.0f, 0, true);
  cavity->SetCavityType(1);
  new CMaterial("Last", 3.0f, 0xFF0000, true);
  const fs::path file = TempFile("export.csv");
  ASSERT_EQ(theMaterialList.ExportCsv(file.string()), 0);
  const std::string text = ReadText(file);
  // The cavity is not exported, and the index counts written lines, not list positions: "Last" is
  // fourth in the list but gets 3. Colours change to red first, 0x0000FF becoming 0xFF0000. The
  // 0.5 and 0.9 are what a material has when nothing else was set.
  EXPECT_EQ(text,
            "Index,Name,Conductivity,Absorptivity,Emissivity,Color,Type\n"
            "1,\"Plain\",1.500000,0.500000,0.900000,0xFF0000,0\n"
            "2,\"With \"\"quotes\"\", a comma\nand a line end\",0.250000,0.500000,0.900000,0x00FF00,0\n"
            "3,\"Last\",3.000000,0.500000,0.900000,0x0000FF,0\n");
  // Read back into an empty list, the same materials.
  theMaterialList.DeleteAll();
  std::string report;
  ASSERT_EQ(theMaterialList.ImportCsv(file.string(), false, &report), 0);
  EXPECT_EQ(report, "");
  ASSERT_EQ(theMaterialList.GetCount(), 3);
  EXPECT_EQ(theMaterialList.GetAt(1)->GetName(), "With \"quotes\", a comma\nand a line end");
  EXPECT_FLOAT_EQ(theMaterialList.GetAt(1)->GetConductivity(), 0.25f);
  EXPECT_EQ(theMaterialList.GetAt(2)->GetColor(), 0xFF0000u);  // as it was before the export

  // A file that cannot be written is a failure, not an empty success.
  EXPECT_EQ(theMaterialList.ExportCsv((TempFile("no-such-folder") / "x.csv").string()), -1);
  theMaterialList.DeleteAll();
  ASSERT_EQ(theMaterialList.ExportCsv(file.string()), 0);
  // With no material to write, even the header line is left out.
  EXPECT_EQ(ReadText(file), "");
}

// Covers what happens to a model's own entries, which carry the model's name as a prefix: copying,
// renaming and removal. The second half does the same for boundary conditions, whose rules for the
// current entry and for names differ.
TEST_F(LibraryFiles, ModelLocalEntriesAndRemovals) {
  auto* a = new CMaterial("A", 1, 0, true);
  auto* b = new CMaterial("sill:B", 2, 0, true);
  b->SetDocumentLocal();
  // Setting no current material falls back to the first in the list, here "A".
  theMaterialList.SetCurrent(nullptr);
  EXPECT_EQ(theMaterialList.GetCurrentMaterial(), a);
  // A shared material is used as it is. A local one is used as it is when the prefix already
  // matches, ignoring case ("SILL" and "sill:B"); for another model a copy is made under the new
  // prefix, with the values of the original.
  EXPECT_EQ(theMaterialList.CopyForModel(a, "head"), "A");
  EXPECT_EQ(theMaterialList.CopyForModel(b, "SILL"), "sill:B");
  EXPECT_EQ(theMaterialList.CopyForModel(b, "head"), "head:B");
  ASSERT_NE(theMaterialList.FindByName("head:B"), nullptr);
  EXPECT_FLOAT_EQ(theMaterialList.FindByName("head:B")->GetConductivity(), 2.0f);
  theMaterialList.RenameModelPrefix("HEAD", "jamb");
  EXPECT_NE(theMaterialList.FindByName("jamb:B"), nullptr);
  theMaterialList.RemoveModelMaterials("sill");
  EXPECT_EQ(theMaterialList.FindByName("sill:B"), nullptr);
  // Removing the current last material makes the first current.
  theMaterialList.SetCurrent("jamb:B");
  theMaterialList.Remove("jamb:B");
  EXPECT_EQ(theMaterialList.GetCurrentMaterial(), a);
  // "sill:B" and "jamb:B" are gone by now, so this removes the last material and no fallback is
  // left.
  theMaterialList.Remove(a);
  EXPECT_EQ(theMaterialList.GetCurrentMaterial(), nullptr);
  CMaterial temporary("T", 1, 0, false);
  temporary.SetTemporary();
  // A temporary material is refused by an exception. This one also lives on the stack, so the list
  // must not try to delete it.
  EXPECT_THROW(theMaterialList.Remove(&temporary), std::invalid_argument);

  // Conditions: lookups by document, removal of the current one.
  CKaldeDoc doc, other;
  auto* shared = new CBoundaryCondition("Interior", 0, 21.0f, 8.0f, 0, 0);
  auto* owned = new CBoundaryCondition("Exterior", 0, -18.0f, 25.0f, 0, 0);
  owned->SetOwner(&other);
  // A condition without an owner is found for a given document, one with an owner just for that
  // owner. Case matters in the name, unlike in the model prefixes above.
  EXPECT_EQ(theBCList.Find("Interior", &doc), shared);
  EXPECT_EQ(theBCList.Find("Exterior", &doc), nullptr);
  EXPECT_EQ(theBCList.Find("Exterior", &other), owned);
  EXPECT_EQ(theBCList.Find("interior", &doc), nullptr);
  theBCList.SetCurrent(owned);
  theBCList.Remove(owned);
  // Unlike with materials, removing the current condition does not make another one current.
  EXPECT_EQ(theBCList.GetCurrent(), nullptr);
  EXPECT_EQ(theBCList.GetType6BCName(), theBCList.GetType6BCName());
  // "Interior" and the condition that GetType6BCName created. The name was asked for twice and the
  // count rose by one, so the second call reused the first one's condition.
  EXPECT_EQ(theBCList.GetCount(), 2);
}
