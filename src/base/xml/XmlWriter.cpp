/*
 * Builds tab-indented XML tags and elements as strings and writes each with one call to an open
 * stream. The int and double writers format their value and pass it to the plain element writer,
 * which is the attribute writer with no attribute; that one escapes the texts and assembles the
 * line. Bare tags share a routine of their own. Nothing is kept between calls, so the caller pairs
 * the tags.
 */
#include "base/xml/XmlWriter.h"

#include <charconv>

namespace {

constexpr int kMaxIndent = 10;

// A null file is skipped silently. The length is passed on, so a NUL inside the text does not end
// the output.
void Put(std::FILE* file, const std::string& text)
{
    if (file && !text.empty())
        std::fwrite(text.data(), 1, text.size(), file);
}

} // namespace

std::string XmlIndent(int indent)
{
    // Must come before the cast below: a negative int turned into size_t would ask for an enormous
    // string.
    if (indent <= 0)
        return {};
    return std::string(static_cast<std::size_t>(indent > kMaxIndent ? kMaxIndent : indent), '\t');
}

std::string XmlEscape(const std::string& text, bool forAttribute)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so an ampersand just written is not escaped again. Bytes of
    // multi-byte UTF-8 characters match no case and pass unchanged.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (forAttribute)
                out += "&quot;";
            else
                out += c;
            break;
        // A parser reads a raw carriage return as a line feed, and an attribute's tab and line
        // feed as blanks: written as references, every text reads back as it was.
        case '\r': out += "&#13;"; break;
        case '\t':
            if (forAttribute)
                out += "&#9;";
            else
                out += c;
            break;
        case '\n':
            if (forAttribute)
                out += "&#10;";
            else
                out += c;
            break;
        default: out += c; break;
        }
    }
    return out;
}

std::string XmlFormatDouble(double value)
{
    // to_chars ignores the C locale, so a decimal comma never reaches a file.
    char buffer[400];
    // The longest finite double takes 309 digits, a sign, a point and six decimals, 317
    // characters, so the buffer holds it. 2.5 becomes 2.500000.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0.000000";
    return std::string(buffer, result.ptr);
}

void XmlWriteTag(std::FILE* file, std::string tag, int indent, bool newline, bool closing)
{
    std::string line = XmlIndent(indent);
    line += closing ? "</" : "<";
    line += tag;
    line += '>';
    if (newline)
        line += '\n';
    Put(file, line);
}

void XmlWriteOpenTag(std::FILE* file, std::string tag, int indent, bool newline)
{
    XmlWriteTag(file, std::move(tag), indent, newline, false);
}

void XmlWriteCloseTag(std::FILE* file, std::string tag, int indent, bool newline)
{
    XmlWriteTag(file, std::move(tag), indent, newline, true);
}

void XmlWriteElementWithAttribute(std::FILE* file, std::string tag, std::string attributeName,
                                  std::string attributeValue, std::string text, int indent,
                                  bool newline)
{
    std::string line = XmlIndent(indent);
    line += '<';
    line += tag;
    // With no attribute name the attribute value is ignored. An empty text still gives a start and
    // an end tag.
    if (!attributeName.empty()) {
        line += ' ';
        line += attributeName;
        line += "=\"";
        line += XmlEscape(attributeValue, true);
        line += '"';
    }
    line += '>';
    line += XmlEscape(text);
    line += "</";
    line += tag;
    line += '>';
    if (newline)
        line += '\n';
    Put(file, line);
}

void XmlWriteElement(std::FILE* file, std::string tag, std::string value, int indent, bool newline)
{
    XmlWriteElementWithAttribute(file, std::move(tag), {}, {}, std::move(value), indent, newline);
}

void XmlWriteIntElement(std::FILE* file, std::string tag, int value, int indent, bool newline)
{
    XmlWriteElement(file, std::move(tag), std::to_string(value), indent, newline);
}

void XmlWriteDoubleElement(std::FILE* file, std::string tag, double value, int indent, bool newline)
{
    XmlWriteElement(file, std::move(tag), XmlFormatDouble(value), indent, newline);
}
