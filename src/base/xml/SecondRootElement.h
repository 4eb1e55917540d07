#pragma once
// An XML document holds one root element and nothing but markup outside it; the parser takes
// text after the first root's end as further top-level elements, which a reader that looks up
// its root by name never sees, and drops text outside the root unless it reads a fragment.

#include <string>
#include <string_view>

#include <pugixml.hpp>

// How a reader loads a document whose top level it checks: as a fragment, so that text outside
// the root element stays in the document for OutsideRootProblem to find.
inline constexpr unsigned int kTopLevelCheckedParse = pugi::parse_default | pugi::parse_fragment;

// The name of the document's second top-level element, "" when it has at most one.
inline std::string SecondRootElementName(const pugi::xml_document& document)
{
    int elements = 0;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && ++elements == 2)
            return node.name();
    return {};
}

// The first text outside the root element of a document loaded with kTopLevelCheckedParse
// (its start, at most 40 characters, quoted), "" when there is none.
inline std::string TextOutsideRootElement(const pugi::xml_document& document)
{
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_pcdata && node.type() != pugi::node_cdata)
            continue;
        const std::string_view value = node.value();
        const std::size_t first = value.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos)
            continue;
        std::string shown(value.substr(first, 40));
        if (const std::size_t end = shown.find_last_not_of(" \t\r\n"); end != std::string::npos)
            shown.erase(end + 1);
        return "\"" + shown + (value.size() - first > 40 ? "...\"" : "\"");
    }
    return {};
}

// What is outside the one root element of document, for a message that goes on "<file> holds
// ...": "a second root element (Name)" or "text outside its root element ("...")"; "" when
// nothing is.
inline std::string OutsideRootProblem(const pugi::xml_document& document)
{
    if (const std::string second = SecondRootElementName(document); !second.empty())
        return "a second root element (" + second + ")";
    if (const std::string text = TextOutsideRootElement(document); !text.empty())
        return "text outside its root element (" + text + ")";
    return {};
}
