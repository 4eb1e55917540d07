#include "base/xml/XmlWriter.h"

#include <clocale>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// What the writer calls put into a stream.
std::string Written(const std::function<void(std::FILE*)>& write)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace

TEST(XmlWriter, IndentsWithAtMostTenTabs)
{
    struct Case {
        int indent;
        std::string prefix;
    } cases[] = {{-3, ""}, {0, ""}, {1, "\t"}, {3, "\t\t\t"}, {10, std::string(10, '\t')},
                 {12, std::string(10, '\t')}};
    for (const Case& c : cases) {
        EXPECT_EQ(Written([&](std::FILE* f) { XmlWriteOpenTag(f, "A", c.indent, true); }),
                  c.prefix + "<A>\n") << c.indent;
        EXPECT_EQ(Written([&](std::FILE* f) { XmlWriteCloseTag(f, "A", c.indent, false); }),
                  c.prefix + "</A>") << c.indent;
        EXPECT_EQ(Written([&](std::FILE* f) { XmlWriteElement(f, "B", "v", c.indent, true); }),
                  c.prefix + "<B>v</B>\n") << c.indent;
    }
}

TEST(XmlWriter, EscapesReservedCharactersInValuesAndAttributes)
{
    EXPECT_EQ(Written([](std::FILE* f) { XmlWriteElement(f, "N", "a<b & \"c\" > d", 0, false); }),
              "<N>a&lt;b &amp; \"c\" &gt; d</N>");
    EXPECT_EQ(Written([](std::FILE* f) {
                  XmlWriteElementWithAttribute(f, "T", "unit", "say \"m\" & <x>", "1 < 2", 1, true);
              }),
              "\t<T unit=\"say &quot;m&quot; &amp; &lt;x&gt;\">1 &lt; 2</T>\n");
    // Already-escaped text is escaped again: the writer never guesses.
    EXPECT_EQ(XmlEscape("&amp;"), "&amp;amp;");
    EXPECT_EQ(XmlEscape("'single'", true), "'single'");
}

// A parser reads a raw carriage return as a line feed, and a tab or a line end in an attribute as
// a blank: every text written, in an element or an attribute, reads back as it was.
TEST(XmlWriter, EveryTextReadsBackAsItWas)
{
    const std::string texts[] = {"Double\rclear", "two\r\nlines", "one\nline", "a\ttab", "\r\n\t at both ends \t\n\r",
                                 "plain & <marked> \"text\""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string xml =
            Written([&](std::FILE* f) { XmlWriteElementWithAttribute(f, "T", "name", text, text, 0, true); });
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        EXPECT_EQ(std::string(doc.child("T").attribute("name").value()), text);
        EXPECT_EQ(std::string(doc.child("T").child_value()), text);
    }
}

TEST(XmlWriter, ElementForms)
{
    // An empty attribute name gives a plain element whatever the value.
    EXPECT_EQ(Written([](std::FILE* f) { XmlWriteElementWithAttribute(f, "E", "", "x", "t", 0, false); }),
              "<E>t</E>");
    // An empty value gives both tags, not an empty-element tag.
    EXPECT_EQ(Written([](std::FILE* f) { XmlWriteElement(f, "E", "", 2, false); }), "\t\t<E></E>");
    EXPECT_EQ(Written([](std::FILE* f) { XmlWriteIntElement(f, "n", -42, 0, false); }), "<n>-42</n>");
    // Without the newline flag the next call continues on the same line, with its own indent.
    EXPECT_EQ(Written([](std::FILE* f) {
                  XmlWriteOpenTag(f, "S", 1, false);
                  XmlWriteElement(f, "v", "1", 1, false);
                  XmlWriteCloseTag(f, "S", 0, true);
              }),
              "\t<S>\t<v>1</v></S>\n");
}

TEST(XmlWriter, DoublesHaveSixDecimalsInEveryLocale)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0.5, "0.500000"}, {1e-9, "0.000000"}, {-2.25, "-2.250000"}, {1234567.0, "1234567.000000"},
                 {1e20, "100000000000000000000.000000"}};
    // A decimal-comma locale, when the machine has one, must not reach the files.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](std::FILE* f) { XmlWriteDoubleElement(f, "d", c.value, 0, false); }),
                  std::string("<d>") + c.text + "</d>") << c.value;
    std::setlocale(LC_ALL, saved.c_str());
}
