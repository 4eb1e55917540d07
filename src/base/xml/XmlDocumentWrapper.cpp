/*
 * Implements document, node and node-list wrappers over pugixml. A document wrapper owns the tree
 * and remembers its path for a later Save; node wrappers hold plain handles into such a tree, and
 * query results can be passed on to a list wrapper. Queries answer bad input with empty values,
 * while edits that need a node go through RequireNode and throw. Child positions count nodes of
 * every kind, comments and text included, in reading and inserting alike. Loading, SetText and the
 * remove methods free nodes, so handles kept to those nodes must not be used afterwards.
 */
#include "base/xml/XmlDocumentWrapper.h"

#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "base/LibraryFileCheck.h"
#include "base/MessageRoutines.h"
#include "platform/paths/OutputFileCheck.h"
#include "base/xml/XmlWriter.h"

namespace {

// Comments, processing instructions and the declaration are kept as nodes, so a document
// saves back the way it was read.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration;

// Raw format adds no indentation or line breaks, so the text differs in layout from what Save
// writes.
std::string NodeXml(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Collects text depth first in document order: <a>x<b>y</b>z</a> gives "xyz". Comments and
// processing instructions are passed over.
void AppendText(const pugi::xml_node& node, std::string& out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            AppendText(child, out);
    }
}

// Cuts at the first colon, so "x:item" gives "item"; a name without a prefix comes back whole.
std::string LocalName(const char* name)
{
    std::string text = name ? name : "";
    auto colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// Walks the attributes from the first, so a loop over indexes costs quadratic time. An index
// outside the range gives a null attribute, whose name and value pugixml reports as "".
pugi::xml_attribute AttributeAt(const pugi::xml_node& node, long index)
{
    if (index < 0)
        return {};
    long i = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++i)
        if (i == index)
            return a;
    return {};
}

} // namespace

// ---------------------------------------------------------------- CXmlDocumentWrapper

CXmlDocumentWrapper::CXmlDocumentWrapper() : document_(std::make_unique<XmlDocument>()) {}

CXmlDocumentWrapper::CXmlDocumentWrapper(std::unique_ptr<XmlDocument> document)
    : document_(std::move(document))
{
}

CXmlDocumentWrapper::~CXmlDocumentWrapper() = default;

bool CXmlDocumentWrapper::Load(const std::string& path)
{
    if (!document_)
        return false;
    // KALDE writes these files: a pipe or a device of the name would keep the read waiting.
    if (!IsReadableLibraryFile(path))
        return false;
    // load_file discards the former tree before it parses, so handles into that tree end here even
    // when the parse fails.
    pugi::xml_parse_result result = document_->load_file(path.c_str(), kParseOptions);
    if (!result) {
        // After a parse error pugixml keeps the part read so far; the reset stops callers from
        // taking it for a whole document.
        document_->reset();
        return false;
    }
    url_ = path;
    return true;
}

bool CXmlDocumentWrapper::LoadXML(const std::string& text)
{
    if (!document_)
        return false;
    pugi::xml_parse_result result = document_->load_string(text.c_str(), kParseOptions);
    if (!result) {
        document_->reset();
        return false;
    }
    return true;
}

bool CXmlDocumentWrapper::Save(const std::string& path)
{
    if (!document_)
        return false;
    // An empty path falls back to the remembered one; a document that was neither loaded from nor
    // saved to a file has none, and the save fails.
    const std::string target = path.empty() ? url_ : path;
    if (target.empty())
        return false;
    // Written only as a regular file (a link's file), never into a device or a pipe.
    std::FILE* file = OpenOutputFile(target, "wb");
    if (!file)
        return false;
    try {
        pugi::xml_writer_file writer(file);
        // Indents with tabs and writes UTF-8; pugixml puts an XML declaration in front when the
        // tree has none.
        document_->save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    } catch (...) {
        // Closes the file on this way out too, or an exception while writing would leak the
        // handle.
        std::fclose(file);
        return false;
    }
    // The error flag must be read before fclose ends the stream. fclose is checked as well,
    // because buffered data may reach the disk only then and fail there.
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written)
        return false;
    // Changed only after a complete write, so a failed save to another path leaves the former
    // target in force.
    url_ = target;
    return true;
}

XmlNode CXmlDocumentWrapper::GetDocumentElement() const
{
    return document_ ? document_->document_element() : XmlNode();
}

std::string CXmlDocumentWrapper::GetXML() const
{
    return document_ ? NodeXml(*document_) : std::string();
}

std::string CXmlDocumentWrapper::GetUrl() const
{
    // Without a document this throws, whereas a document that has no path yet answers "".
    if (!document_)
        throw CXmlWrapperError("GetUrl: no document");
    return url_;
}

std::unique_ptr<XmlDocument> CXmlDocumentWrapper::Clone() const
{
    if (!document_)
        return nullptr;
    auto copy = std::make_unique<XmlDocument>();
    // reset with a source document copies the whole tree, so edits to the copy do not reach this
    // one. The remembered path is not handed over.
    copy->reset(*document_);
    return copy;
}

std::unique_ptr<XmlDocument> CXmlDocumentWrapper::Detach()
{
    url_.clear();
    // The move leaves document_ null: from here IsValid is false, Load and Save return false, and
    // GetUrl throws.
    return std::move(document_);
}

// ---------------------------------------------------------------- CXmlNodeWrapper

// The nodes belong to their document, which frees them: there is nothing to release here.
CXmlNodeWrapper::CXmlNodeWrapper(XmlNode node, bool /*autoRelease*/) : node_(node)
{
}

CXmlNodeWrapper::~CXmlNodeWrapper() = default;

// Gives up the handle only; the node stays in its document.
XmlNode CXmlNodeWrapper::Detach()
{
    XmlNode node = node_;
    node_ = XmlNode();
    return node;
}

// Guard shared by the methods that throw without a node; operation becomes the start of the
// message.
void CXmlNodeWrapper::RequireNode(const char* operation) const
{
    if (node_.empty())
        throw CXmlWrapperError(std::string(operation) + ": no node");
}

XmlNode CXmlNodeWrapper::SelectNode(const std::string& xpath) const
{
    if (node_.empty())
        return {};
    try {
        // pugixml throws on a malformed expression, which the catch turns into a null node. An
        // expression that selects an attribute, such as "@id", gives null too, since node() is
        // empty for attributes.
        return node_.select_node(xpath.c_str()).node();
    } catch (const std::exception&) {
        return {};
    }
}

XmlNode CXmlNodeWrapper::SelectNodeByName(const std::string& xpath) const
{
    return SelectNode(xpath);
}

// Keeps two cases apart: a valid expression without a match gives a list of size 0, a bad one
// gives no list at all.
std::optional<XmlNodeList> CXmlNodeWrapper::SelectNodes(const std::string& xpath) const
{
    if (node_.empty())
        return std::nullopt;
    try {
        return node_.select_nodes(xpath.c_str());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

long CXmlNodeWrapper::GetChildCount() const
{
    long count = 0;
    for (XmlNode child = node_.first_child(); child; child = child.next_sibling())
        ++count;
    return count;
}

// Counts from 0 over the same nodes as GetChildCount, so with three children the indexes 0 to 2
// are found and others give a null node.
XmlNode CXmlNodeWrapper::GetChildAt(long index) const
{
    if (index < 0)
        return {};
    long i = 0;
    for (XmlNode child = node_.first_child(); child; child = child.next_sibling(), ++i)
        if (i == index)
            return child;
    return {};
}

std::string CXmlNodeWrapper::GetText() const
{
    if (node_.empty())
        return {};
    // A text node has no children to collect from, so its own value is returned. A comment falls
    // through and gives "".
    if (node_.type() == pugi::node_pcdata || node_.type() == pugi::node_cdata)
        return node_.value();
    std::string text;
    AppendText(node_, text);
    return text;
}

void CXmlNodeWrapper::SetText(const std::string& text)
{
    if (node_.empty())
        return;
    if (node_.type() == pugi::node_pcdata || node_.type() == pugi::node_cdata) {
        node_.set_value(text.c_str());
        return;
    }
    // Child elements go along with the old text, not just the text nodes. An empty text still
    // leaves one empty text node behind.
    while (node_.first_child())
        node_.remove_child(node_.first_child());
    node_.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Only elements and processing instructions have a base name here; the XML declaration gives ""
// although GetNodeTypeString reports it as a processing instruction.
std::string CXmlNodeWrapper::GetBaseName() const
{
    if (node_.type() != pugi::node_element && node_.type() != pugi::node_pi)
        return {};
    return LocalName(node_.name());
}

std::string CXmlNodeWrapper::GetNodeTypeString() const
{
    switch (node_.type()) {
    case pugi::node_element: return "element";
    case pugi::node_pcdata: return "text";
    case pugi::node_cdata: return "cdatasection";
    case pugi::node_comment: return "comment";
    case pugi::node_pi: return "processinginstruction";
    case pugi::node_declaration: return "processinginstruction";
    case pugi::node_doctype: return "documenttype";
    case pugi::node_document: return "document";
    case pugi::node_null: break;
    }
    return {};
}

std::string CXmlNodeWrapper::GetXML() const
{
    return node_.empty() ? std::string() : NodeXml(node_);
}

long CXmlNodeWrapper::GetAttributeCount() const
{
    long count = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        ++count;
    return count;
}

std::string CXmlNodeWrapper::GetAttributeNameAt(long index) const
{
    return AttributeAt(node_, index).name();
}

std::string CXmlNodeWrapper::GetAttributeValueAt(long index) const
{
    return AttributeAt(node_, index).value();
}

// A missing attribute and one with an empty value both give "". The name is compared in full,
// prefix included.
std::string CXmlNodeWrapper::GetAttributeValue(const std::string& name) const
{
    return node_.attribute(name.c_str()).value();
}

// The typed setters below end here, so they share its checks. An existing attribute keeps its
// place and gets the new value; a new one is added after the others.
void CXmlNodeWrapper::SetAttribute(const std::string& name, const std::string& value)
{
    RequireNode("SetAttribute");
    if (node_.type() != pugi::node_element)
        throw CXmlWrapperError("SetAttribute: not an element");
    pugi::xml_attribute attribute = node_.attribute(name.c_str());
    if (!attribute)
        attribute = node_.append_attribute(name.c_str());
    attribute.set_value(value.c_str());
}

void CXmlNodeWrapper::SetAttributeShort(const std::string& name, short value)
{
    SetAttribute(name, std::to_string(value));
}

void CXmlNodeWrapper::SetAttributeLong(const std::string& name, long value)
{
    SetAttribute(name, std::to_string(value));
}

void CXmlNodeWrapper::SetAttributeFloat(const std::string& name, float value)
{
    // The float is widened first, so the formatter receives 0.1f as about 0.10000000149.
    SetAttribute(name, XmlFormatDouble(static_cast<double>(value)));
}

void CXmlNodeWrapper::SetAttributeDouble(const std::string& name, double value)
{
    SetAttribute(name, XmlFormatDouble(value));
}

void CXmlNodeWrapper::SetAttributeBool(const std::string& name, bool value)
{
    SetAttribute(name, value ? "True" : "False");
}

XmlNode CXmlNodeWrapper::GetParent() const
{
    return node_.parent();
}

XmlNode CXmlNodeWrapper::GetNext() const
{
    return node_.next_sibling();
}

XmlNode CXmlNodeWrapper::GetPrevious() const
{
    return node_.previous_sibling();
}

XmlNode CXmlNodeWrapper::GetOwnerDocument() const
{
    RequireNode("GetOwnerDocument");
    return node_.root();
}

// A null reference node means "at the end", which InsertNodeAfter relies on. A move takes newNode
// from its old place; a copy leaves it in the other document, so callers must go on with the
// returned node.
XmlNode CXmlNodeWrapper::InsertBefore(XmlNode referenceNode, XmlNode newNode)
{
    // Moves a node of the same document; copies a node of another one.
    const bool sameDocument = newNode.root() == node_.root();
    XmlNode inserted;
    if (referenceNode.empty())
        inserted = sameDocument ? node_.append_move(newNode) : node_.append_copy(newNode);
    else
        inserted = sameDocument ? node_.insert_move_before(newNode, referenceNode)
                                : node_.insert_copy_before(newNode, referenceNode);
    if (inserted.empty()) // for example a node moved into its own subtree
        throw CXmlWrapperError("the node cannot be inserted here");
    return inserted;
}

XmlNode CXmlNodeWrapper::InsertNodeAfter(XmlNode referenceNode, XmlNode newNode)
{
    RequireNode("InsertNodeAfter");
    if (newNode.empty())
        throw CXmlWrapperError("InsertNodeAfter: no node to insert");
    if (referenceNode.empty() || referenceNode.parent() != node_)
        throw CXmlWrapperError("InsertNodeAfter: the reference node is not a child of this node");
    // Inserting after a node is inserting before its next sibling; after the last child that
    // sibling is null and the node is appended.
    return InsertBefore(referenceNode.next_sibling(), newNode);
}

XmlNode CXmlNodeWrapper::InsertElementAfter(XmlNode referenceNode, const std::string& elementName)
{
    RequireNode("InsertElementAfter");
    if (referenceNode.empty() || referenceNode.parent() != node_)
        throw CXmlWrapperError("InsertElementAfter: the reference node is not a child of this node");
    return node_.insert_child_after(elementName.c_str(), referenceNode);
}

XmlNode CXmlNodeWrapper::InsertElementBefore(XmlNode referenceNode, const std::string& elementName)
{
    RequireNode("InsertElementBefore");
    if (referenceNode.empty() || referenceNode.parent() != node_)
        throw CXmlWrapperError("InsertElementBefore: the reference node is not a child of this node");
    return node_.insert_child_before(elementName.c_str(), referenceNode);
}

XmlNode CXmlNodeWrapper::InsertElementAt(long index, const std::string& elementName)
{
    RequireNode("InsertElementAt");
    // The new element takes the given index: with three children, 1 puts it before the second. A
    // negative index or one past the end appends.
    XmlNode before = GetChildAt(index);
    return before ? node_.insert_child_before(elementName.c_str(), before)
                  : node_.append_child(elementName.c_str());
}

XmlNode CXmlNodeWrapper::InsertCopyAt(long index, XmlNode node)
{
    RequireNode("InsertCopyAt");
    if (node.empty())
        throw CXmlWrapperError("InsertCopyAt: no node to copy");
    XmlNode before = GetChildAt(index);
    // Copies the node with its subtree even within one document, where InsertNodeAfter would move
    // it.
    return before ? node_.insert_copy_before(node, before) : node_.append_copy(node);
}

bool CXmlNodeWrapper::RemoveNode(XmlNode child)
{
    if (node_.empty() || child.empty())
        return false;
    // pugixml refuses a node that is not a direct child of this one, and the result is then false.
    return node_.remove_child(child);
}

void CXmlNodeWrapper::RemoveNodes(const std::string& xpath)
{
    if (node_.empty())
        return;
    try {
        pugi::xpath_node_set nodes = node_.select_nodes(xpath.c_str());
        // A node inside another selected node goes with it; removing it afterwards would touch
        // freed memory, so only the outermost selected nodes are removed.
        std::set<pugi::xml_node_struct*> selected;
        for (const pugi::xpath_node& n : nodes)
            if (n.node())
                selected.insert(n.node().internal_object());
        std::vector<XmlNode> outermost;
        // Attributes in the result have no node, and the document node has no parent to be removed
        // from, so both are skipped.
        for (const pugi::xpath_node& n : nodes) {
            XmlNode node = n.node();
            if (!node || !node.parent())
                continue;
            bool inside = false;
            // Climbs to the top of the tree looking for a selected ancestor. If <a> and the <b>
            // inside it are both selected, <b> finds <a> and is left out, and removing <a> takes
            // it along.
            for (XmlNode up = node.parent(); up && !inside; up = up.parent())
                inside = selected.count(up.internal_object()) != 0;
            if (!inside)
                outermost.push_back(node);
        }
        // Removal waits until the ancestor checks are finished, because they read parents that it
        // would free.
        for (XmlNode node : outermost)
            node.parent().remove_child(node);
    } catch (const std::exception& error) {
        ShowMessage(error.what());
    }
}

void CXmlNodeWrapper::ReplaceNode(XmlNode oldChild, XmlNode newChild)
{
    RequireNode("ReplaceNode");
    if (oldChild.empty() || oldChild.parent() != node_ || newChild.empty())
        throw CXmlWrapperError("ReplaceNode: the old node is not a child of this node");
    // Moving a node before itself is refused by pugixml, and InsertBefore would throw.
    if (oldChild == newChild)
        return;
    // The old child marks the position, so it goes last. If the insert throws, it is still in
    // place, and a new child taken from inside it has already been moved out.
    InsertBefore(oldChild, newChild);
    node_.remove_child(oldChild);
}

// ---------------------------------------------------------------- CXmlNodeListWrapper

CXmlNodeListWrapper::CXmlNodeListWrapper(XmlNodeList list) : list_(std::move(list)) {}

CXmlNodeListWrapper::CXmlNodeListWrapper(std::optional<XmlNodeList> list) : list_(std::move(list)) {}

CXmlNodeListWrapper::~CXmlNodeListWrapper() = default;

long CXmlNodeListWrapper::Count() const
{
    return list_ ? static_cast<long>(list_->size()) : 0;
}

XmlNode CXmlNodeListWrapper::Item(long index) const
{
    if (!list_ || index < 0 || static_cast<std::size_t>(index) >= list_->size())
        return {};
    // An entry that is an attribute gives a null node as well.
    return (*list_)[static_cast<std::size_t>(index)].node();
}

XmlNode CXmlNodeListWrapper::Next()
{
    // The position stops at the size, so further calls keep giving null until Reset.
    if (!list_ || position_ >= list_->size())
        return {};
    return (*list_)[position_++].node();
}

std::unique_ptr<XmlDocument> CXmlNodeListWrapper::ToDocument() const
{
    if (!list_)
        return nullptr;
    auto document = std::make_unique<XmlDocument>();
    XmlNode root = document->append_child("NodeList");
    // The copies make the new document independent of the source. Attribute entries are left out,
    // so the root can have fewer children than Count reports.
    for (const pugi::xpath_node& selected : *list_)
        if (selected.node())
            root.append_copy(selected.node());
    return document;
}
