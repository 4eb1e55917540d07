/*
 * Runs the built KALDE program as a child process on small generated models and checks what a
 * caller can observe: the exit code, the log and the model file it rewrites. A test builds its
 * model text, writes it to the path held by a Runner, runs the program, then reads the log through
 * Status and the saved XML through pugixml. The exit codes expected here are 0 for a finished
 * calculation, 1 for a bad command line, 2 for a model that cannot be read or solved and 3 for a
 * missing password. The password travels through a file or through KALDE_PASSWORD, which is state
 * of the whole test process, so tests that set it unset it straight after the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <unistd.h>

#include "ModelText.h"
#include "ProgramRun.h"

namespace fs = std::filesystem;
using testing_support::SpawnProgram;

namespace {

// Must be called while a test is running, because the folder name takes the current test's name.
// The process id keeps test processes that run side by side apart. Calls within one test give the
// same folder, and files already in it stay.
fs::path Folder()
{
    const fs::path folder = fs::path(testing::TempDir()) /
                            ("kalde_" + std::to_string(getpid()) + "_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    return folder;
}

// Binary mode keeps every byte, which the before and after comparison of a model file relies on. A
// file that cannot be opened reads as an empty string, so a check that some text is absent also
// passes then and needs a status or exit code check beside it.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Empty lines inside the text are kept, so positions in the result match positions in the log. A
// newline at the very end adds no extra empty line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Three layers side by side, 50 mm high: solid from x = 0 to 4, air from 4 to 14, solid from 14 to
// 18. The outside film lies on the left face and the room film on the right one. The tests search
// this text for literal pieces such as the solid's conductivity, so a change to the materials must
// be carried into those searches.
std::string SlabModel()
{
    TestModel m;
    m.meshLevel = 5;
    m.Material("Solid", 0.14);
    m.Material("Air", 0.025, true);
    m.polygons.push_back(Rectangle("Solid", 0, 4, 0, 50, "ShadeOutE", ""));
    m.polygons.push_back(Rectangle("Air", 4, 14, 0, 50, "", ""));
    m.polygons.push_back(Rectangle("Solid", 14, 18, 0, 50, "", "ShadeInE"));
    return m.Text();
}

// The members are initialised in the order they are declared, so folder must stay first: model and
// log are built from it. The file name template.kldx is also what Status looks for in the log.
struct Runner {
    fs::path folder = Folder();
    fs::path model = folder / "template.kldx";
    fs::path log = folder / "template.log";

    // The extra arguments go after the fixed ones, so an option such as -pwfile follows -exit on
    // the command line. Standard options include -saveXML, which the tests that reread the model
    // file depend on.
    testing_support::ProgramRun Run(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"-log", log.string(), "-kldx", model.string(), "-saveXML",
                                         "-rm", "-calc", "-exit"};
        args.insert(args.end(), extra.begin(), extra.end());
        return SpawnProgram(KALDE_PROGRAM, args, (folder / "err.txt").string());
    }
};

// The status and error count as the KALDE runs read them: after the two first lines, the line
// after the one naming the model.
std::pair<std::string, std::string> Status(const fs::path& log)
{
    const std::vector<std::string> lines = Lines(Read(log));
    for (std::size_t i = 2; i + 2 < lines.size() + 1 && i < lines.size(); ++i) {
        std::string upper = lines[i];
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The comparison is made in capitals, so the log may write the path in either case. Both
        // following lines must exist; a log cut short after the model's name gives the empty pair
        // below, which fails a comparison with an expected status.
        if (upper.find("TEMPLATE.KLDX") != std::string::npos && i + 2 < lines.size())
            return {lines[i + 1], lines[i + 2]};
    }
    return {};
}

} // namespace

TEST(KaldeProgram, RunsTheModelAndStoresTheResultsWhereTheRunsReadThem)
{
    Runner r;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(r.model) << SlabModel();
    const fs::path passwordFile = r.folder / "pw";
    std::ofstream(passwordFile) << "quartz-test\n";
    const auto run = r.Run({"-pwfile", passwordFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Status(r.log), std::make_pair(std::string("Calculation complete."), std::string("0")));
    EXPECT_EQ(Read(r.log).find("quartz-test"), std::string::npos) << "the password is never logged";

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(r.model.c_str()));
    const pugi::xml_node root = doc.child("KALDE-XML");
    ASSERT_TRUE(root.child("Polygons")) << "the model itself stays";
    const pugi::xml_node kase = root.child("Results").child("Case");
    // These stay 0 if no matching projection is found, so missing results fail the checks below
    // rather than slip through.
    double projected = 0, total = 0, u = 0;
    for (pugi::xml_node p : kase.child("U-factors").children("Projection")) {
        const std::string type = p.child("Length-type").text().get();
        // the runs take the value of the second attribute
        const double length = p.child("Length").first_attribute().next_attribute().as_double();
        if (type == "Projected Y") {
            projected = length;
            u = p.child("U-factor").first_attribute().next_attribute().as_double();
        } else if (type == "Total length") {
            total = length;
        }
    }
    // Both lengths are the height of the section, 50 mm, since its faces are straight and
    // vertical.
    EXPECT_DOUBLE_EQ(projected, 50.0);
    EXPECT_DOUBLE_EQ(total, 50.0);
    EXPECT_GT(u, 1.0);
    EXPECT_LT(u, 3.5);
    // The room film is on the right and the outside film on the left, so heat crosses the air
    // layer towards the left.
    EXPECT_STREQ(kase.child("FrameCavities").child("FrameCavity").attribute("HeatFlowDirection").value(), "Left");

    // A second run replaces the results rather than adding to them.
    ASSERT_EQ(r.Run({"-pwfile", passwordFile.string()}).exitCode, 0);
    pugi::xml_document again;
    ASSERT_TRUE(again.load_file(r.model.c_str()));
    int results = 0;
    // The second run starts from a file that already holds results, so it also shows that such a
    // file is accepted as input. The cast only marks the loop variable as used.
    for (pugi::xml_node n : again.child("KALDE-XML").children("Results"))
        (void)n, ++results;
    EXPECT_EQ(results, 1);
}

TEST(KaldeProgram, PasswordComesFromTheEnvironmentOrAFileNeverTheCommandLine)
{
    Runner r;
    std::ofstream(r.model) << SlabModel();
    // A value inherited from the shell that started the tests would otherwise supply the password
    // and hide the failure expected here.
    unsetenv("KALDE_PASSWORD");
    const auto none = r.Run();
    EXPECT_EQ(none.exitCode, 3);
    EXPECT_NE(Status(r.log).first.find("no password"), std::string::npos);

    // The variable is still unset here. The refusal must explain itself without repeating the
    // password it was given.
    const auto onLine = r.Run({"-pw", "secret-on-line"});
    EXPECT_NE(onLine.exitCode, 0);
    EXPECT_EQ(onLine.errors.find("secret-on-line"), std::string::npos);
    EXPECT_NE(onLine.errors.find("not taken on the command line"), std::string::npos);

    setenv("KALDE_PASSWORD", "from-environment", 1);
    const auto env = r.Run();
    // Unset before the checks, so the value does not reach later tests whatever the checks find.
    unsetenv("KALDE_PASSWORD");
    EXPECT_EQ(env.exitCode, 0) << env.errors;
    EXPECT_EQ(Status(r.log).first, "Calculation complete.");
    EXPECT_EQ(Read(r.log).find("from-environment"), std::string::npos);
}

TEST(KaldeProgram, BadModelFailsInTheLogAndExitCode)
{
    Runner r;
    std::string text = SlabModel();
    // The 23 characters replaced are the whole attribute, from its name to the closing quote. If
    // the text were not found, replace would throw and the test would fail instead of running an
    // unchanged model.
    text.replace(text.find("Conductivity=\"0.140000\""), 23, "Conductivity=\"fast\"");
    std::ofstream(r.model) << text;
    setenv("KALDE_PASSWORD", "pw", 1);
    const auto bad = r.Run();
    // Clears away a file left in the folder by an earlier run; removing one that does not exist is
    // no error.
    fs::remove(r.folder / "missing.kldx");
    // Started directly because Run always passes the Runner's own model path. The log path is
    // shared with the run before.
    const auto missing = SpawnProgram(KALDE_PROGRAM, {"-log", r.log.string(), "-kldx",
                                                      (r.folder / "missing.kldx").string(), "-calc"},
                                      (r.folder / "err2.txt").string());
    unsetenv("KALDE_PASSWORD");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(missing.exitCode, 2);
    // The bad model's text is left as it was.
    EXPECT_NE(Read(r.model).find("Conductivity=\"fast\""), std::string::npos);
    // KALDE_PASSWORD is unset by now, which alone would end in exit code 3. Getting 1 shows that
    // an option without its value, or an unknown one, is reported first.
    EXPECT_EQ(SpawnProgram(KALDE_PROGRAM, {"-kldx"}, (r.folder / "err3.txt").string()).exitCode, 1);
    EXPECT_EQ(SpawnProgram(KALDE_PROGRAM, {"-bogus"}, (r.folder / "err3.txt").string()).exitCode, 1);
}

// Geometry that does not close is refused by the program too: two slabs 1 mm apart, each with
// one film, and a film segment 1 mm off its polygon's edge. Each fails in the log with what is
// wrong, exit code 2, and never says "Calculation complete." with a U-factor of 0.
TEST(KaldeProgram, GeometryThatDoesNotCloseFailsNamingItsPolygonsOrSegment)
{
    TestModel apart;
    apart.meshLevel = 5;
    apart.Material("Solid", 0.14);
    apart.polygons.push_back(Rectangle("Solid", 0, 4, 0, 50, "ShadeOutE", ""));
    // Starts at x = 5 where the first slab ends at x = 4, so the two share no edge.
    apart.polygons.push_back(Rectangle("Solid", 5, 9, 0, 50, "", "ShadeInE"));
    TestModel off;
    off.meshLevel = 5;
    off.Material("Solid", 0.14);
    off.polygons.push_back(Rectangle("Solid", 0, 4, 0, 50, "ShadeOutE", ""));
    // The polygon ends at x = 4 and this segment stands at x = 5. Segment numbers carry on after
    // the polygon numbers: the polygon is 1, its outside film 2 and this segment 3, the number in
    // the expected message.
    off.polygons[0].segments.push_back({{5, 0}, {5, 50}, "ShadeInE", "Frame"});
    const struct {
        const char* what;
        std::string text;
        const char* fault;
    } cases[] = {
        {"slabs 1 mm apart", apart.Text(),
         "polygon 2 is not joined along an edge to polygon 1: there is a gap between materials"},
        {"segment 1 mm off the edge", off.Text(),
         "boundary segment 3 (5.000000, 0.000000) to (5.000000, 50.000000) lies off every polygon edge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets the same folder, since the test name does not change, so its model
        // overwrites the one before.
        Runner r;
        std::ofstream(r.model) << c.text;
        setenv("KALDE_PASSWORD", "pw", 1);
        const auto run = r.Run();
        unsetenv("KALDE_PASSWORD");
        EXPECT_EQ(run.exitCode, 2);
        const auto [status, errors] = Status(r.log);
        EXPECT_EQ(status, std::string("Calculation failed: the geometry does not close: ") + c.fault);
        EXPECT_EQ(errors, "1");
        // A refused model must not gain a results element, which a reader could take for a
        // finished calculation.
        EXPECT_EQ(Read(r.model).find("<Results>"), std::string::npos);
    }
}

// A model that passes no heat is refused as one whose geometry does not close is: the room film
// on the interface between two materials, a room film of H = 0, both films at one temperature,
// a single film. Each ends with its reason in the log, exit code 2, and the model file byte for
// byte as it was: never "Calculation complete." with a U-factor of 0.
TEST(KaldeProgram, AModelThatPassesNoHeatIsRefused)
{
    // One solid layer with its outside film kept, varying only the room film. With H = 0 or no
    // room film, the message names ShadeOutE alone; with H = 8 at -18 C both films count, but they
    // share one temperature, so both are named.
    auto slab = [](double hIn, double tIn, bool roomFilm) {
        TestModel m;
        m.meshLevel = 5;
        m.hIn = hIn;
        m.tIn = tIn;
        m.Material("Solid", 0.14);
        m.polygons.push_back(Rectangle("Solid", 0, 4, 0, 50, "ShadeOutE", roomFilm ? "ShadeInE" : ""));
        return m;
    };
    TestModel between;
    between.meshLevel = 5;
    between.Material("Solid", 0.14);
    between.Material("Foam", 0.03);
    // The room film sits at x = 4, where the foam begins, so it has material on both sides.
    // Numbering runs polygons 1 and 2, then films 3 and 4, hence segment 4 in the message.
    between.polygons.push_back(Rectangle("Solid", 0, 4, 0, 50, "ShadeOutE", "ShadeInE"));
    between.polygons.push_back(Rectangle("Foam", 4, 10, 0, 50, "", ""));
    const struct {
        const char* what;
        std::string text;
        std::string fault;
    } cases[] = {
        {"room film between two materials", between.Text(),
         "a film lies inside the model: boundary segment 4 (4.000000, 0.000000) to (4.000000, 50.000000) with the "
         "film condition \"ShadeInE\" lies between polygons 1 and 2, inside the model: a film must lie on its outer "
         "boundary"},
        {"room film of H = 0", slab(0.0, 21.0, true).Text(),
         "no heat flows through the model: every film on its outer boundary is at -18.000000 C (condition "
         "\"ShadeOutE\"); heat flows only between films at two temperatures, and a film coefficient H of 0 is no "
         "film"},
        {"films at one temperature", slab(8.0, -18.0, true).Text(),
         "no heat flows through the model: every film on its outer boundary is at -18.000000 C (conditions "
         "\"ShadeOutE\", \"ShadeInE\"); heat flows only between films at two temperatures, and a film coefficient H "
         "of 0 is no film"},
        {"one film", slab(8.0, 21.0, false).Text(),
         "no heat flows through the model: every film on its outer boundary is at -18.000000 C (condition "
         "\"ShadeOutE\"); heat flows only between films at two temperatures, and a film coefficient H of 0 is no "
         "film"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Runner r;
        std::ofstream(r.model) << c.text;
        // Read back from disk rather than taken from the case's text, so the comparison is between
        // two states of the same file.
        const std::string before = Read(r.model);
        setenv("KALDE_PASSWORD", "pw", 1);
        const auto run = r.Run();
        unsetenv("KALDE_PASSWORD");
        EXPECT_EQ(run.exitCode, 2);
        const auto [status, errors] = Status(r.log);
        EXPECT_EQ(status, "Calculation failed: " + c.fault);
        EXPECT_EQ(errors, "1");
        EXPECT_EQ(Read(r.model), before);
    }
}

// A saved model holds what its readers need: the file version 1, each material's optical
// properties (opaque, the share it does not absorb reflected diffusely, T + R + A = 1 on every
// side, range and part) and each segment's material, side and lighting (the ShadeOutE and
// ShadeInE surfaces lit). What the model already gives is kept as it is. Each value filled in
// is named in the log with the default it got, before the line naming the model, and the runs
// still read the status; what the model gave is named nowhere.
TEST(KaldeProgram, ASavedModelHoldsWhatItsReadersNeedAndKeepsWhatItGave)
{
    const std::string air = "Default used: material \"Air\" ", solid = "Default used: material \"Solid\" ";
    const std::string opaque = "optical properties opaque: T 0.000000, R direct 0.000000, R diffuse 0.500000 "
                               "(1 - Absorptivity), both sides, solar and visible (not in the model)";
    // The air's Tir and optics are missing from the model in all three cases, so these two lines
    // are expected each time. The log should hold 2 + 6 = 8 default lines in the first case, 2 in
    // the second and 2 + 6 + 3 = 11 in the third.
    const std::vector<std::string> always = {air + "Tir 0.000000 (not in the model)", air + opaque};
    const std::vector<std::string> programs = {
        "Default used: FileVersion 1 (not in the model)", solid + "Tir 0.000000 (not in the model)", solid + opaque,
        "Default used: MaterialName of 2 boundary segments the material of the solid polygon it bounds (not in the model)",
        "Default used: MaterialSide of 2 boundary segments Front (not in the model)",
        "Default used: IlluminatedSurface of 2 boundary segments True on ShadeOutE and ShadeInE, False elsewhere (not "
        "in the model)"};
    const std::vector<std::string> bare = {
        air + "EmissivityFront 0.900000 (not in the model)", air + "EmissivityBack 0.900000 (not in the model)",
        air + "Absorptivity 0.500000 (not in the model)"};
    struct Case {
        const char* name;
        bool given;  // the model gives its version, the solid's optics and its segments' materials
        bool bareAir;  // the air gives no emissivities and no absorptivity
    } cases[] = {{"as the program writes it", false, false}, {"with its own", true, false},
                 {"air without emissivities", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runner r;
        std::string text = SlabModel();
        if (c.bareAir) {
            const std::size_t at = text.find("<Material Name=\"Air\"");
            const std::size_t close = text.find("/>", at);
            // Works on a copy of the air's element alone, because the attributes are searched for
            // by name and value and the same text elsewhere in the model must stay.
            std::string element = text.substr(at, close - at);
            for (const char* a : {" Absorptivity=\"0.500000\"", " EmissivityFront=\"0.900000\"",
                                  " EmissivityBack=\"0.900000\""}) {
                const std::size_t p = element.find(a);
                ASSERT_NE(p, std::string::npos) << a;
                element.erase(p, std::string(a).size());
            }
            text.replace(at, close - at, element);
        }
        if (c.given) {
            // A replacement of length 0 is an insertion, here just before the materials.
            text.replace(text.find("<Materials>"), 0, "<FileVersion>1</FileVersion>\n");
            const std::size_t solid = text.find("<Material Name=\"Solid\"");
            const std::size_t close = text.find("/>", solid);
            // Swaps the two characters that close the empty element for one more attribute, a
            // child element and an end tag. The solid then has a single Property, which must
            // survive without being completed to a full set.
            text.replace(close, 2, " Tir=\"0.2\"><Property Side=\"Front\" Range=\"Solar\" Specularity=\"Direct\" "
                                   "T=\"0.1\" R=\"0.3\"/></Material>");
            // The 11 skipped characters are the tag's opening with its trailing space, so the new
            // attributes land first in the element. The search moves on by one and the inserted
            // text holds no such tag, so the loop ends. The name Given matches no material in the
            // model, which shows that the value is kept and not worked out again.
            for (std::size_t at = text.find("<BCPolygon "); at != std::string::npos; at = text.find("<BCPolygon ", at + 1))
                text.insert(at + 11, "MaterialName=\"Given\" MaterialSide=\"Back\" IlluminatedSurface=\"False\" ");
        }
        std::ofstream(r.model) << text;
        const fs::path passwordFile = r.folder / "pw";
        std::ofstream(passwordFile) << "quartz-test\n";
        ASSERT_EQ(r.Run({"-pwfile", passwordFile.string()}).exitCode, 0);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(r.model.c_str()));
        const pugi::xml_node root = doc.child("KALDE-XML");
        // Counted as well as compared, so a second version element beside a given one would fail.
        int versions = 0;
        for (pugi::xml_node v : root.children("FileVersion")) {
            EXPECT_STREQ(v.text().get(), "1");
            ++versions;
        }
        EXPECT_EQ(versions, 1);
        for (pugi::xml_node m : root.child("Materials").children("Material")) {
            const std::string name = m.attribute("Name").value();
            SCOPED_TRACE(name);
            int properties = 0;
            for (pugi::xml_node p : m.children("Property")) {
                ++properties;
                if (c.given && name == "Solid") {
                    EXPECT_DOUBLE_EQ(p.attribute("R").as_double(), 0.3);
                    continue;
                }
                const double absorbed = m.attribute("Absorptivity").as_double(0.5);  // the default when absent
                // With an absorptivity of 0.5 the diffuse entry reflects 1 - 0.5 = 0.5 and the
                // direct one 0, while both transmit nothing.
                const bool diffuse = std::string(p.attribute("Specularity").value()) == "Diffuse";
                EXPECT_DOUBLE_EQ(p.attribute("T").as_double(), 0.0);
                EXPECT_NEAR(p.attribute("R").as_double(), diffuse ? 1 - absorbed : 0.0, 1e-6);
            }
            // A filled-in material has 2 sides x 2 ranges x 2 kinds of reflection = 8 entries; the
            // solid that brought its own keeps just 1.
            EXPECT_EQ(properties, c.given && name == "Solid" ? 1 : 8);
            EXPECT_DOUBLE_EQ(m.attribute("Tir").as_double(), c.given && name == "Solid" ? 0.2 : 0.0);
        }
        for (pugi::xml_node s : root.child("Boundaries").children("BCPolygon")) {
            const std::string bc = s.attribute("BC").value();
            SCOPED_TRACE(bc);
            EXPECT_STREQ(s.attribute("MaterialName").value(), c.given ? "Given" : "Solid");
            EXPECT_STREQ(s.attribute("MaterialSide").value(), c.given ? "Back" : "Front");
            // In the given case the model says False on the very films that would default to True,
            // so an overwritten value would show.
            EXPECT_STREQ(s.attribute("IlluminatedSurface").value(),
                         !c.given && (bc == "ShadeOutE" || bc == "ShadeInE") ? "True" : "False");
        }
        std::vector<std::string> expected = always;
        if (!c.given)
            expected.insert(expected.end(), programs.begin(), programs.end());
        if (c.bareAir)
            expected.insert(expected.end(), bare.begin(), bare.end());
        std::vector<std::string> logged;
        const std::vector<std::string> lines = Lines(Read(r.log));
        // Starts past the last line, so default lines pass until the model's line is met. From
        // then on it holds that line's index, and a default logged later fails.
        std::size_t modelLine = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("Default used: ", 0) == 0) {
                logged.push_back(lines[i]);
                EXPECT_LT(i, modelLine) << lines[i];
            }
            // Needs the exact path as the whole line, which is stricter than the search in Status.
            if (lines[i] == r.model.string())
                modelLine = i;
        }
        // Sorting leaves the order of the messages free, while the comparison still catches a
        // missing, repeated or unexpected one, including a default reported for something the
        // model gave.
        std::sort(expected.begin(), expected.end());
        std::sort(logged.begin(), logged.end());
        EXPECT_EQ(logged, expected);
        EXPECT_EQ(Status(r.log), std::make_pair(std::string("Calculation complete."), std::string("0")));
    }
}
