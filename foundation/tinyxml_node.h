// XmlNode: a small iteration interface over a TinyXML document or element, for the few readers
// of text XML (the string table, the resource aliases, the clip files) and for the conversion of
// text documents into the binary node form.
//
// Text is parsed with TinyXML's whitespace condensing off, so texts keep their line breaks.
//
// Every text document, from a file or from memory, is parsed by XmlNode::LoadMemory: the bytes
// are copied into a block that ends with NUL padding (TinyXML steps up to a few bytes past the
// end of its text, for example over a UTF-8 lead byte at the end of a file), and a document
// nested deeper than kMaxXmlNesting elements is refused before TinyXML's recursive parser sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/safe_pointer.h"

// The deepest element nesting a text document may have (top-level elements are at depth 1). A
// deeper document is refused as broken: the recursive parse and conversion of one could overflow
// the stack. No real data file comes close.
constexpr int kMaxXmlNesting = 256;

// The NUL bytes that end the text the parser reads.
constexpr std::size_t kXmlTextPadding = 16;

// The bytes of a text document as the parser reads them: cut at the first NUL, line breaks
// (CR LF and a lone CR) turned into LF, then kXmlTextPadding NUL bytes.
std::vector<char> PrepareXmlText(const void* data, std::size_t size);

// The deepest element nesting that TinyXML reaches while parsing text (prepared by
// PrepareXmlText), following its reading rules (encoding detection, quoting, comments, CDATA,
// entities, multi-byte characters) up to the point where it would stop with an error. Counting
// stops at limit + 1.
int MeasureXmlNesting(const char* text, int limit);

class TiXmlAttribute;
class TiXmlDocument;
class TiXmlNode;

// A wrapper is the target of weak pointers: the child wrappers it hands out are tracked by weak
// pointers, so one deleted elsewhere is skipped when its parent cleans up.
class XmlNode : public TSafePointerInterface<XmlNode*> {
public:
    // Owns a new empty document and a new element named "ROOT"; element mode.
    XmlNode();
    // Wraps an existing TinyXML node without owning it (every child wrapper).
    explicit XmlNode(TiXmlNode* node);
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // Replaces the document by the file at path ("\" separators and any letter case are found),
    // parsed with automatic encoding detection, and switches to document mode for good. A missing
    // or malformed file leaves an empty document; LoadError says what went wrong.
    void LoadFile(const std::string& path);
    // The same for a document held in memory (size bytes at data); name becomes the document's
    // value. A malformed document, or one nested deeper than kMaxXmlNesting, leaves it empty.
    void LoadMemory(const std::string& name, const void* data, std::size_t size);
    // Why the last load left the document empty, as the end of a sentence ("cannot be read",
    // "is empty", "is not well-formed XML (...)", "is nested too deeply"); "" after a good load.
    const std::string& LoadError() const { return loadError_; }
    // True when the last load failed because the file could not be opened.
    bool WasMissing() const { return missing_; }

    // The element's tag; in document mode the path the document was loaded from.
    std::string GetName() const;
    // The attribute's value, "" when absent (and for a document).
    std::string GetAttribute(const std::string& name) const;
    // The text of the element's first child when that is a text node, else "".
    std::string GetText() const;
    // The texts of the element's text children joined in order, skipping comments and every
    // other kind of node ("" for a document).
    std::string GetInnerText() const;
    // True for an element (not for a document, comment, declaration, text or other node).
    bool IsElement() const;

    void RestartAttributes();
    // The next attribute in document order; false after the last (and for a document).
    bool NextAttribute(std::string& name, std::string& value);

    // Deletes the wrappers of the previous child iteration; the next NextChild starts at the first
    // child.
    void RewindChildren();
    // Steps to the next child node of whatever kind: name := its value (the tag of an element, ""
    // for the XML declaration) and child := a wrapper owned by this node, valid until the
    // iteration ends. At the end, or at a text node, the iteration ends (RewindChildren) and false
    // is returned.
    bool NextChild(std::string& name, XmlNode*& child);
    // True when the node has a child and its first child is not a text node.
    bool HasElementChildren() const;

private:
    TiXmlNode* Target() const;

    TiXmlAttribute* currentAttribute_ = nullptr;
    // Deletes the child wrappers handed out by NextChild that still exist.
    void DeleteHandedOut();

    std::vector<TSafePointer<XmlNode*>> handedOut_;
    TiXmlNode* currentChild_ = nullptr;
    bool attributeRestart_ = true;
    bool childRestart_ = true;
    bool documentMode_ = false;
    bool ownsDocument_ = false;
    bool ownsElement_ = false;
    bool missing_ = false;
    std::string loadError_;
    TiXmlDocument* document_ = nullptr;
    TiXmlNode* element_ = nullptr;
};
