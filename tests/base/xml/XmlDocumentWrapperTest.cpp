/*
 * Checks the XML wrappers from loading through reading and editing to saving. A document wrapper
 * owns the tree; node and list wrappers refer to nodes inside it, so the document has to outlive
 * their use. A typical test loads a short text, wraps the root element, changes it and reads the
 * result back through GetXML, the child order or a second document. Files go into one folder that
 * Folder makes on first use and the tests share, so a reused file name overwrites the earlier
 * file.
 */
#include "base/xml/XmlDocumentWrapper.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/ScriptedUserInterface.h"

namespace {

// A private folder, removed with its files when the test program ends.
struct TemporaryFolder {
    std::filesystem::path path;
    // The error code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    ~TemporaryFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

// The lambda runs once, on the first call; later calls return the same path. The two variables it
// sets are not restored, and the folders they name are not created here.
const std::filesystem::path& Folder()
{
    static const TemporaryFolder folder = [] {
        // mkdtemp writes the unique letters over XXXXXX in this buffer, so the string has to be
        // writable and must live as long as the returned pointer is used. On failure the pointer
        // is null and a fixed folder is taken, which create_directories makes if needed.
        std::string pattern = (std::filesystem::temp_directory_path() / "fenrik-xml-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        std::filesystem::path root(made ? made : "/tmp/fenrik-xml");
        std::filesystem::create_directories(root);
        setenv("FENRIK_CONFIG_DIR", (root / "config").c_str(), 1);
        setenv("FENRIK_SHARED_DATA_DIR", (root / "share").c_str(), 1);
        // Built directly in the static object; a separate temporary would delete the folder in its
        // own destructor.
        return TemporaryFolder{root};
    }();
    return folder.path;
}

// The stream is a temporary, closed at the end of its statement, so its output is flushed before
// the path is returned. The path can go straight into Load.
std::string Write(const std::string& name, const std::string& text)
{
    const auto path = Folder() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Mixed text, an empty element, a comment and a prefixed name in one document. The white space
// between elements does not count as nodes: the root has three children.
const char* kModel = R"(<?xml version="1.0"?>
<Model version="2">
  <Materials count="2">
    <Material id="1" name="Glass">Soda <b>lime</b> glass</Material>
    <Material id="2" name="Air"/>
  </Materials>
  <!-- a comment -->
  <x:Result xmlns:x="urn:example">42</x:Result>
</Model>
)";

} // namespace

TEST(CXmlDocumentWrapper, LoadFailuresLeaveTheDocumentEmpty)
{
    CXmlDocumentWrapper document;
    ASSERT_TRUE(document.IsValid());
    EXPECT_FALSE(document.Load((Folder() / "missing.xml").string()));
    EXPECT_FALSE(document.GetDocumentElement());
    ASSERT_TRUE(document.LoadXML("<a><b/></a>"));
    EXPECT_FALSE(document.Load(Write("bad.xml", "<a><b></a>")));
    EXPECT_FALSE(document.GetDocumentElement());  // the earlier content is gone too
    EXPECT_EQ(document.GetXML(), "");

    // This wrapper holds no document. Load, Save and Clone report that by their result, while
    // GetUrl throws.
    CXmlDocumentWrapper none{std::unique_ptr<XmlDocument>()};
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.Load(Write("ok.xml", "<a/>")));
    EXPECT_FALSE(none.Save(Write("ok2.xml", "<a/>")));
    EXPECT_FALSE(none.GetDocumentElement());
    EXPECT_EQ(none.Clone(), nullptr);
    EXPECT_THROW(none.GetUrl(), CXmlWrapperError);
}

TEST(CXmlNodeWrapper, ReadsChildrenTextsAndAttributes)
{
    CXmlDocumentWrapper document;
    ASSERT_TRUE(document.Load(Write("model.xml", kModel)));
    CXmlNodeWrapper root(document.GetDocumentElement());
    EXPECT_EQ(root.GetBaseName(), "Model");
    EXPECT_EQ(root.GetNodeTypeString(), "element");
    EXPECT_EQ(root.GetAttributeValue("version"), "2");
    EXPECT_EQ(root.GetAttributeValue("missing"), "");
    EXPECT_EQ(root.GetAttributeCount(), 1);
    EXPECT_EQ(root.GetAttributeNameAt(0), "version");
    EXPECT_EQ(root.GetAttributeValueAt(1), "");

    // Children: Materials, the comment and Result; one past the end is no node.
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(CXmlNodeWrapper(root.GetChildAt(1)).GetNodeTypeString(), "comment");
    EXPECT_FALSE(root.GetChildAt(root.GetChildCount()));
    EXPECT_FALSE(root.GetChildAt(-1));

    CXmlNodeWrapper result(root.GetChildAt(2));
    EXPECT_EQ(result.GetBaseName(), "Result");  // without its prefix
    EXPECT_EQ(result.GetText(), "42");

    CXmlNodeWrapper glass(root.SelectNode("Materials/Material[@name='Glass']"));
    ASSERT_TRUE(glass.IsValid());
    EXPECT_EQ(glass.GetText(), "Soda lime glass");  // the text of all descendants
    EXPECT_EQ(CXmlNodeWrapper(glass.GetChildAt(0)).GetNodeTypeString(), "text");
    EXPECT_EQ(CXmlNodeWrapper(glass.GetParent()).GetBaseName(), "Materials");
    EXPECT_EQ(CXmlNodeWrapper(glass.GetNext()).GetAttributeValue("name"), "Air");
    EXPECT_FALSE(glass.GetPrevious());
    EXPECT_EQ(glass.GetXML(), "<Material id=\"1\" name=\"Glass\">Soda <b>lime</b> glass</Material>");

    // Invalid XPath gives null, not an error.
    EXPECT_FALSE(root.SelectNode("Materials[["));
    EXPECT_FALSE(root.SelectNodeByName("///"));
    EXPECT_FALSE(root.SelectNodes("(((").has_value());
    // A valid path without a match gives null too, so SelectNode does not tell the two cases
    // apart.
    EXPECT_FALSE(root.SelectNode("Nothing"));

    // A wrapper without a node answers with empty values.
    CXmlNodeWrapper empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetChildCount(), 0);
    EXPECT_EQ(empty.GetText(), "");
    EXPECT_EQ(empty.GetAttributeValue("x"), "");
    EXPECT_FALSE(empty.SelectNode("a"));
    // Reading from an empty wrapper gives empty values, but changing it or asking for its document
    // throws, so an edit cannot get lost unnoticed.
    EXPECT_THROW(empty.SetAttribute("a", "b"), CXmlWrapperError);
    EXPECT_THROW(empty.GetOwnerDocument(), CXmlWrapperError);
    EXPECT_THROW(empty.InsertElementAt(0, "x"), CXmlWrapperError);
}

TEST(CXmlNodeWrapper, SetsAttributesAndTexts)
{
    CXmlDocumentWrapper document;
    ASSERT_TRUE(document.LoadXML("<a k=\"old\"><b>x<c/></b></a>"));
    CXmlNodeWrapper a(document.GetDocumentElement());
    a.SetAttribute("k", "new");
    EXPECT_EQ(a.GetAttributeValue("k"), "new");
    EXPECT_EQ(a.GetAttributeCount(), 1);  // replaced, not added
    a.SetAttributeFloat("f", 0.25f);
    a.SetAttributeDouble("d", 1e-9);
    a.SetAttributeShort("s", -3);
    a.SetAttributeLong("l", 123456789L);
    a.SetAttributeBool("t", true);
    a.SetAttributeBool("u", false);
    EXPECT_EQ(a.GetAttributeValue("f"), "0.250000");
    // Floating-point values are written with six decimals, so 0.25 becomes "0.250000" and 1e-9 is
    // written as zero.
    EXPECT_EQ(a.GetAttributeValue("d"), "0.000000");
    EXPECT_EQ(a.GetAttributeValue("s"), "-3");
    EXPECT_EQ(a.GetAttributeValue("l"), "123456789");
    EXPECT_EQ(a.GetAttributeValue("t"), "True");
    EXPECT_EQ(a.GetAttributeValue("u"), "False");
    a.SetAttribute("q", "say \"hi\" & <go>");
    CXmlNodeWrapper b(a.SelectNode("b"));
    // The text replaces the former content, both x and the c element, which leaves one child.
    // Escaping is applied when the document is written: GetText still gives "1 < 2".
    b.SetText("1 < 2");
    EXPECT_EQ(b.GetChildCount(), 1);
    EXPECT_EQ(b.GetText(), "1 < 2");
    EXPECT_NE(document.GetXML().find("<b>1 &lt; 2</b>"), std::string::npos);
    // Reserved characters survive a text round trip of the document.
    CXmlDocumentWrapper reread;
    ASSERT_TRUE(reread.LoadXML(document.GetXML()));
    EXPECT_EQ(CXmlNodeWrapper(reread.GetDocumentElement()).GetAttributeValue("q"), "say \"hi\" & <go>");
}

TEST(CXmlNodeWrapper, InsertsRemovesAndReplaces)
{
    CXmlDocumentWrapper document;
    ASSERT_TRUE(document.LoadXML("<r><a/><b/><c/></r>"));
    CXmlNodeWrapper r(document.GetDocumentElement());
    // Spells the order of r's direct children, read anew at each call. Deeper elements such as
    // inner do not show up in it.
    auto names = [&] {
        std::string s;
        for (long i = 0; i < r.GetChildCount(); ++i)
            s += CXmlNodeWrapper(r.GetChildAt(i)).GetBaseName();
        return s;
    };
    // A handle to the node, not to position 0: it still means the same element after others are
    // put around it.
    const XmlNode a = r.GetChildAt(0);
    r.InsertElementAfter(a, "x");
    EXPECT_EQ(names(), "axbc");
    r.InsertElementBefore(a, "y");
    EXPECT_EQ(names(), "yaxbc");
    // An index past the end appends; index 1 below puts w before the child that had that place.
    r.InsertElementAt(99, "z");
    EXPECT_EQ(names(), "yaxbcz");
    r.InsertElementAt(1, "w");
    EXPECT_EQ(names(), "ywaxbcz");
    EXPECT_TRUE(r.RemoveNode(r.SelectNode("x")));
    EXPECT_EQ(names(), "ywabcz");
    EXPECT_FALSE(r.RemoveNode(XmlNode()));
    r.InsertCopyAt(0, r.SelectNode("c"));
    EXPECT_EQ(names(), "cywabcz");
    // A node of the same document moves; a node of another document is copied in.
    r.InsertNodeAfter(r.SelectNode("z"), r.GetChildAt(0));
    EXPECT_EQ(names(), "ywabczc");
    CXmlDocumentWrapper other;
    ASSERT_TRUE(other.LoadXML("<o><m k=\"1\"/></o>"));
    const XmlNode m = CXmlNodeWrapper(other.GetDocumentElement()).GetChildAt(0);
    // The returned node is the copy within r, not m, and the other document keeps its own.
    XmlNode inserted = r.InsertNodeAfter(r.SelectNode("a"), m);
    EXPECT_EQ(CXmlNodeWrapper(inserted).GetAttributeValue("k"), "1");
    EXPECT_EQ(names(), "ywambczc");
    EXPECT_EQ(CXmlNodeWrapper(other.GetDocumentElement()).GetChildCount(), 1);
    // The first node gives way to the second: w is gone and y moves from its own place into that
    // of w.
    r.ReplaceNode(r.SelectNode("w"), r.SelectNode("y"));
    EXPECT_EQ(names(), "yambczc");
    r.RemoveNodes("c");
    EXPECT_EQ(names(), "yambz");
    EXPECT_THROW(r.InsertElementAfter(m, "bad"), CXmlWrapperError);  // not a child of r
    // A node cannot move into its own subtree; the document stays as it was.
    CXmlNodeWrapper y(r.SelectNode("y"));
    y.InsertElementAt(0, "inner");
    CXmlNodeWrapper inner(y.SelectNode("inner"));
    EXPECT_THROW(inner.InsertCopyAt(0, XmlNode()), CXmlWrapperError);
    // r contains inner, so putting r in its place would make the tree contain itself.
    EXPECT_THROW(y.ReplaceNode(inner.Interface(), r.Interface()), CXmlWrapperError);
    EXPECT_EQ(names(), "yambz");
    EXPECT_TRUE(y.SelectNode("inner"));
    y.RemoveNode(inner.Interface());

    // An invalid expression is reported to the user and changes nothing.
    ScriptedUserInterface ui;
    // Declared after ui and so destroyed before it. While both live, the message box call is
    // recorded in ui and can be counted.
    ScopedUserInterface scope(ui);
    r.RemoveNodes("[[");
    EXPECT_EQ(names(), "yambz");
    EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
}

TEST(CXmlNodeWrapper, RemoveNodesTakesNestedSelectionsWithTheirOuterNode)
{
    CXmlDocumentWrapper document;
    // The expression //c selects four elements, three of them nested in one another. Removing the
    // outermost also takes the two inside, so the removal must not touch those again.
    ASSERT_TRUE(document.LoadXML("<r><c><c><c/></c></c><k/><c/></r>"));
    CXmlNodeWrapper r(document.GetDocumentElement());
    r.RemoveNodes("//c");
    EXPECT_EQ(document.GetXML(), "<r><k/></r>");
}

TEST(CXmlNodeWrapper, WrapperWithoutAutoReleaseLeavesTheNodeAlive)
{
    CXmlDocumentWrapper document;
    ASSERT_TRUE(document.LoadXML("<r><a/></r>"));
    XmlNode a = CXmlNodeWrapper(document.GetDocumentElement()).GetChildAt(0);
    { CXmlNodeWrapper temporary(a, false); }
    { CXmlNodeWrapper owning(a, true); }
    // Both wrappers above have ended, one with each value of the flag, and the node is still in
    // the document: ending a wrapper removes nothing from the tree.
    EXPECT_EQ(std::string(a.name()), "a");
    EXPECT_EQ(CXmlNodeWrapper(document.GetDocumentElement()).GetChildCount(), 1);
    CXmlNodeWrapper detached(a);
    EXPECT_EQ(detached.Detach(), a);
    EXPECT_FALSE(detached.IsValid());
    EXPECT_EQ(CXmlNodeWrapper(a).GetOwnerDocument(), XmlNode(document.GetDocumentElement().root()));
}

TEST(CXmlDocumentWrapper, SavesBackToItsOwnFileAndClones)
{
    const std::string path = Write("save.xml", "<a><b v=\"1\"/></a>");
    CXmlDocumentWrapper document;
    ASSERT_TRUE(document.Load(path));
    EXPECT_EQ(document.GetUrl(), path);
    CXmlNodeWrapper(CXmlNodeWrapper(document.GetDocumentElement()).SelectNode("b"))
        .SetAttributeDouble("v", 2.5);
    ASSERT_TRUE(document.Save());  // empty path: the file it was loaded from

    std::unique_ptr<XmlDocument> clone = document.Clone();
    ASSERT_NE(clone, nullptr);
    // A second wrapper reads the file from disk, so the check covers what Save wrote and not just
    // the tree in memory.
    CXmlDocumentWrapper reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(CXmlNodeWrapper(CXmlNodeWrapper(reread.GetDocumentElement()).SelectNode("b"))
                  .GetAttributeValue("v"),
              "2.500000");
    EXPECT_EQ(std::string(clone->document_element().child("b").attribute("v").value()), "2.500000");

    CXmlDocumentWrapper fresh;
    ASSERT_TRUE(fresh.LoadXML("<n/>"));
    EXPECT_FALSE(fresh.Save());  // never loaded from a file
    EXPECT_FALSE(fresh.Save((Folder() / "no" / "dir" / "f.xml").string()));

    // Ownership passes to the caller and the wrapper is left without a document.
    std::unique_ptr<XmlDocument> taken = document.Detach();
    EXPECT_FALSE(document.IsValid());
    ASSERT_NE(taken, nullptr);
    EXPECT_STREQ(taken->document_element().name(), "a");
}

TEST(CXmlNodeListWrapper, WalksAndCopiesTheSelection)
{
    CXmlDocumentWrapper document;
    ASSERT_TRUE(document.LoadXML("<r><i n=\"1\"/><j/><i n=\"2\"/></r>"));
    CXmlNodeListWrapper list(CXmlNodeWrapper(document.GetDocumentElement()).SelectNodes("i"));
    ASSERT_TRUE(list.IsValid());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(CXmlNodeWrapper(list.Item(1)).GetAttributeValue("n"), "2");
    EXPECT_FALSE(list.Item(2));
    // Next keeps a position of its own, which Item does not move: after Item(1) it still starts
    // with the first node. Past the last node it gives null, and Reset starts over.
    EXPECT_EQ(CXmlNodeWrapper(list.Next()).GetAttributeValue("n"), "1");
    EXPECT_EQ(CXmlNodeWrapper(list.Next()).GetAttributeValue("n"), "2");
    EXPECT_FALSE(list.Next());
    list.Reset();
    EXPECT_EQ(CXmlNodeWrapper(list.Next()).GetAttributeValue("n"), "1");

    // The selected nodes are put in order under a new root, NodeList; j was not selected and is
    // absent.
    std::unique_ptr<XmlDocument> copy = list.ToDocument();
    ASSERT_NE(copy, nullptr);
    CXmlDocumentWrapper wrapped(std::move(copy));
    EXPECT_EQ(wrapped.GetXML(), "<NodeList><i n=\"1\"/><i n=\"2\"/></NodeList>");

    // A list without a selection answers with zero and null and does not throw.
    CXmlNodeListWrapper none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(none.Next());
    EXPECT_EQ(none.ToDocument(), nullptr);
}
