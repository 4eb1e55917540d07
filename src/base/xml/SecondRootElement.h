#pragma once
// An XML document holds one root element; the parser takes text after the first root's end as
// further top-level elements, which a reader that looks up its root by name never sees.

#include <string>

#include <pugixml.hpp>

// The name of the document's second top-level element, "" when it has at most one.
inline std::string SecondRootElementName(const pugi::xml_document& document)
{
    int elements = 0;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && ++elements == 2)
            return node.name();
    return {};
}
