#pragma once
// Tab-indented XML element writer. Stateless: the caller opens the stream, writes the
// declaration and root itself, and calls these in document order with each element's depth.
// Texts are UTF-8. Values and attribute values are escaped; tag and attribute names are not.

#include <cstdio>
#include <string>

// Indentation is min(indent, 10) tabs; an indent of 0 or below gives none.
std::string XmlIndent(int indent);

// Replaces '&', '<' and '>' by their entities; with forAttribute also the double quote.
std::string XmlEscape(const std::string& text, bool forAttribute = false);

// Fixed six-decimal text of a double ("%f"), independent of the process locale.
std::string XmlFormatDouble(double value);

void XmlWriteTag(std::FILE* file, std::string tag, int indent, bool newline, bool closing);
void XmlWriteOpenTag(std::FILE* file, std::string tag, int indent, bool newline);
void XmlWriteCloseTag(std::FILE* file, std::string tag, int indent, bool newline);
void XmlWriteElement(std::FILE* file, std::string tag, std::string value, int indent, bool newline);
void XmlWriteIntElement(std::FILE* file, std::string tag, int value, int indent, bool newline);
void XmlWriteDoubleElement(std::FILE* file, std::string tag, double value, int indent, bool newline);
void XmlWriteElementWithAttribute(std::FILE* file, std::string tag, std::string attributeName,
                                  std::string attributeValue, std::string text, int indent,
                                  bool newline);
