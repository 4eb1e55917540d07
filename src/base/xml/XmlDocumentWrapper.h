#pragma once
// Small wrappers over the pugixml DOM that take and return plain texts and numbers.
//
// Nodes are pugixml handles: they stay valid as long as their document lives, and copying a
// handle never copies the node. A wrapper that holds nothing answers with the empty value of
// its result (a null node, 0, an empty text, false). The few operations that cannot do anything
// sensible without a node or document (GetUrl, GetOwnerDocument, SetAttribute and the inserts)
// throw CXmlWrapperError instead.
//
// Texts are UTF-8.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

class CXmlWrapperError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Node handle passed between the wrappers; a default-constructed one is "no node".
using XmlNode = pugi::xml_node;
using XmlNodeList = pugi::xpath_node_set;
using XmlDocument = pugi::xml_document;

class CXmlDocumentWrapper {
public:
    // A new, empty document.
    CXmlDocumentWrapper();
    // Takes over an existing document (a null pointer gives a wrapper without document).
    explicit CXmlDocumentWrapper(std::unique_ptr<XmlDocument> document);
    virtual ~CXmlDocumentWrapper();

    CXmlDocumentWrapper(const CXmlDocumentWrapper&) = delete;
    CXmlDocumentWrapper& operator=(const CXmlDocumentWrapper&) = delete;

    bool IsValid() const { return document_ != nullptr; }

    // Parses the file; on failure the document is left empty and the result is false.
    bool Load(const std::string& path);
    bool LoadXML(const std::string& text);
    // Writes the document; an empty path means the file it was loaded from.
    bool Save(const std::string& path = {});

    XmlNode GetDocumentElement() const;
    std::string GetXML() const;
    // The path the document was loaded from or last saved to.
    std::string GetUrl() const;
    // A deep copy of the document; null without a document.
    std::unique_ptr<XmlDocument> Clone() const;
    // Hands the document to the caller and forgets it.
    std::unique_ptr<XmlDocument> Detach();

private:
    std::unique_ptr<XmlDocument> document_;
    std::string url_;
};

class CXmlNodeWrapper {
public:
    CXmlNodeWrapper() = default;
    // The auto-release flag is kept for callers' sake: nodes belong to their document, so
    // destroying a wrapper never frees a node either way.
    explicit CXmlNodeWrapper(XmlNode node, bool autoRelease = true);
    virtual ~CXmlNodeWrapper();

    bool IsValid() const { return !node_.empty(); }
    XmlNode Interface() const { return node_; }
    XmlNode Detach();

    // XPath queries relative to the node; an invalid expression gives null, not an error.
    XmlNode SelectNode(const std::string& xpath) const;
    XmlNode SelectNodeByName(const std::string& xpath) const;
    // Empty optional without a node or on an invalid expression.
    std::optional<XmlNodeList> SelectNodes(const std::string& xpath) const;

    long GetChildCount() const;
    XmlNode GetChildAt(long index) const;

    // Concatenated text of the node and all its descendants.
    std::string GetText() const;
    // Replaces the node's children by one text node.
    void SetText(const std::string& text);
    std::string GetBaseName() const;
    std::string GetNodeTypeString() const;
    std::string GetXML() const;

    long GetAttributeCount() const;
    std::string GetAttributeNameAt(long index) const;
    std::string GetAttributeValueAt(long index) const;
    std::string GetAttributeValue(const std::string& name) const;

    void SetAttribute(const std::string& name, const std::string& value);
    void SetAttributeShort(const std::string& name, short value);
    void SetAttributeLong(const std::string& name, long value);
    void SetAttributeFloat(const std::string& name, float value);
    void SetAttributeDouble(const std::string& name, double value);
    void SetAttributeBool(const std::string& name, bool value);

    XmlNode GetParent() const;
    XmlNode GetNext() const;
    XmlNode GetPrevious() const;
    // The document node that owns this node.
    XmlNode GetOwnerDocument() const;

    // Inserts newNode after referenceNode (a child of this node); a node of another document
    // is copied in. Returns the inserted node.
    XmlNode InsertNodeAfter(XmlNode referenceNode, XmlNode newNode);
    XmlNode InsertElementAfter(XmlNode referenceNode, const std::string& elementName);
    XmlNode InsertElementBefore(XmlNode referenceNode, const std::string& elementName);
    // Before the child at that index, or appended when there is no such child.
    XmlNode InsertElementAt(long index, const std::string& elementName);
    XmlNode InsertCopyAt(long index, XmlNode node);

    // pugixml frees a removed node at once, so this reports whether it was removed.
    bool RemoveNode(XmlNode child);
    // Removes every node the expression selects from its own parent; an invalid expression
    // is reported through the message routine.
    void RemoveNodes(const std::string& xpath);
    void ReplaceNode(XmlNode oldChild, XmlNode newChild);

private:
    void RequireNode(const char* operation) const;
    XmlNode InsertBefore(XmlNode referenceNode, XmlNode newNode);

    XmlNode node_;
};

class CXmlNodeListWrapper {
public:
    CXmlNodeListWrapper() = default;
    explicit CXmlNodeListWrapper(XmlNodeList list);
    explicit CXmlNodeListWrapper(std::optional<XmlNodeList> list);
    virtual ~CXmlNodeListWrapper();

    bool IsValid() const { return list_.has_value(); }
    long Count() const;
    XmlNode Item(long index) const;
    // The next node of the list in order; null at the end.
    XmlNode Next();
    void Reset() { position_ = 0; }
    // A new document whose root "NodeList" holds a deep copy of every node of the list.
    std::unique_ptr<XmlDocument> ToDocument() const;

private:
    std::optional<XmlNodeList> list_;
    std::size_t position_ = 0;
};
