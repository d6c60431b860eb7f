/*
 * Loads XML text into a TinyXML document and hands its nodes out one at a time through small
 * wrapper objects. A load normalises the bytes, measures their nesting with NestingMeasure and
 * only then runs TinyXML's recursive parser, so text that is too deep does not reach it. After a
 * load the object stands for the document, and its elements are reached through the wrappers that
 * NextChild creates. Those wrappers belong to the object that made them and are deleted when its
 * iteration ends or restarts, at its next load and on its destruction, so a pointer to one must
 * not be kept beyond that.
 */
#include "foundation/tinyxml_node.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include <tinyxml.h>

#include "platform/win32_files.h"

// documentMode_ stays false, so the "ROOT" element is the target until a load. The element remains
// owned after that and is freed by the destructor.
XmlNode::XmlNode()
    : ownsDocument_(true),
      ownsElement_(true),
      document_(new TiXmlDocument()),
      element_(new TiXmlElement("ROOT")) {}

// The ownership flags keep their false defaults, so the destructor leaves the node alone. The tree
// that holds the node must outlive every use of the wrapper.
XmlNode::XmlNode(TiXmlNode* node) : element_(node) {}

XmlNode::~XmlNode() {
    DeleteHandedOut();
    if (ownsDocument_) delete document_;
    if (ownsElement_) delete element_;
}

void XmlNode::LoadFile(const std::string& path) {
    std::vector<char> bytes;
    FILE* file = OpenFileUtf8(path, "rb");
    if (file != nullptr) {
        char chunk[65536];
        std::size_t read = 0;
        // Only a read of 0 bytes ends the loop, so the size need not be known first: 150000 bytes
        // arrive as 65536, 65536 and 18928.
        while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + read);
        std::fclose(file);
    }
    // Runs even when the file did not open, because it also discards the previous document and its
    // iteration. The pointer may then be null, but PrepareXmlText reads nothing at size 0.
    LoadMemory(path, bytes.data(), bytes.size());
    // A missing file leaves an empty document, as a malformed one does.
    if (file == nullptr) {
        // Set after LoadMemory, which clears missing_ and gives "is empty" as the reason when
        // there are no bytes.
        missing_ = true;
        loadError_ = "cannot be read";
    }
}

void XmlNode::LoadMemory(const std::string& name, const void* data, std::size_t size) {
    // The child wrappers and both cursors point into the old tree, so they are dropped before the
    // document is deleted.
    DeleteHandedOut();
    currentChild_ = nullptr;
    currentAttribute_ = nullptr;
    childRestart_ = true;
    attributeRestart_ = true;
    if (ownsDocument_) delete document_;
    document_ = new TiXmlDocument(name);
    ownsDocument_ = true;
    documentMode_ = true;
    // The nesting measure follows TinyXML's reading with condensing off.
    TiXmlBase::SetCondenseWhiteSpace(false);
    missing_ = false;
    loadError_.clear();
    const std::vector<char> text = PrepareXmlText(data, size);
    // Only the padding is left when size is 0 or the first byte is NUL. White space alone is
    // longer and goes on to the parser.
    if (text.size() == kXmlTextPadding) {  // nothing to parse
        loadError_ = "is empty";
        return;
    }
    // A depth of exactly 256 passes. At 257 the measure stops and answers 257, which is refused
    // here before the parser can recurse.
    if (MeasureXmlNesting(text.data(), kMaxXmlNesting) > kMaxXmlNesting) {
        loadError_ = "is nested too deeply";
        return;
    }
    document_->Parse(text.data(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (document_->Error()) {
        loadError_ = std::string("is not well-formed XML (") + document_->ErrorDesc() + ", line " +
                     std::to_string(document_->ErrorRow()) + ")";
        // Drops the nodes built before the error, so callers see an empty document and not half a
        // tree.
        document_->Clear();
    } else if (document_->RootElement() == nullptr) {
        // A comment or declaration alone can parse without an error and still give no root
        // element.
        loadError_ = "holds no element";
    }
    document_->SetValue(name);
}

// For example, the six bytes of "a", CR, LF, "b", CR, "c" become "a", LF, "b", LF, "c" and 16
// NULs, 21 bytes in all.
std::vector<char> PrepareXmlText(const void* data, std::size_t size) {
    std::vector<char> text;
    text.reserve(size + kXmlTextPadding);
    const char* bytes = static_cast<const char*>(data);
    for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) {
        if (bytes[i] == '\r') {
            text.push_back('\n');
            // The bound is tested before the peek, so a CR in the last byte becomes LF without a
            // read past the data.
            if (i + 1 < size && bytes[i + 1] == '\n') ++i;
        } else {
            text.push_back(bytes[i]);
        }
    }
    text.insert(text.end(), kXmlTextPadding, '\0');
    return text;
}

namespace {

// Follows TinyXML's parse without building anything, to learn how deep its recursion would go.
// Each function mirrors the TinyXML step of the same name: it returns where that step leaves the
// text, or null where TinyXML stops with an error. A step that TinyXML would take further than
// this mirror (the doubled-attribute error, say) only makes the measure larger, never smaller.
class NestingMeasure {
public:
    // One object measures one text: the encoding, the depth and the tooDeep_ flag are not reset
    // between calls.
    NestingMeasure(int limit, bool declarationPicksUtf8)
        : limit_(limit), declarationPicksUtf8_(declarationPicksUtf8) {}

    int Measure(const char* p) {
        if (p == nullptr || *p == 0) return 0;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        // A byte-order mark settles the encoding before the first node, so a later declaration no
        // longer changes it. The tests run left to right and stop at a NUL, so short text is not
        // overrun.
        if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) encoding_ = Encoding::Utf8;
        p = SkipWhiteSpace(p);
        while (p != nullptr && *p != 0 && !tooDeep_) {
            bool declaration = false;
            p = ParseNode(p, 1, &declaration);
            // Only the first declaration can get here with the encoding still unknown; later ones
            // change nothing.
            if (declaration && encoding_ == Encoding::Unknown)
                encoding_ = declarationPicksUtf8_ ? Encoding::Utf8 : Encoding::Legacy;
            p = SkipWhiteSpace(p);
        }
        return tooDeep_ ? limit_ + 1 : deepest_;
    }

private:
    enum class Encoding { Unknown, Utf8, Legacy };

    static bool IsWhiteSpace(char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
    }
    // Bytes from 127 up count as letters, so the bytes of a multi-byte character are accepted in
    // names under either encoding.
    static bool IsAlpha(unsigned char c) { return c < 127 ? std::isalpha(c) != 0 : true; }
    static bool IsAlphaNum(unsigned char c) { return c < 127 ? std::isalnum(c) != 0 : true; }

    int ToLower(int c) const {
        if (encoding_ == Encoding::Utf8) return c < 128 ? std::tolower(c) : c;
        return std::tolower(c);
    }

    // A prefix test: the text may run on after the tag. "</ab" therefore matches the tag "</a",
    // and ParseElement has to check what follows.
    bool StringEqual(const char* p, const char* tag, bool ignoreCase) const {
        if (p == nullptr || *p == 0) return false;
        if (ignoreCase) {
            while (*p != 0 && *tag != 0 && ToLower(*p) == ToLower(*tag)) ++p, ++tag;
        } else {
            while (*p != 0 && *tag != 0 && *p == *tag) ++p, ++tag;
        }
        return *tag == 0;
    }

    const char* SkipWhiteSpace(const char* p) const {
        // Text already at its end gives null, while text that ends during the skip gives a pointer
        // to the NUL. Callers have to allow for both.
        if (p == nullptr || *p == 0) return nullptr;
        if (encoding_ == Encoding::Utf8) {
            while (*p != 0) {
                const auto* u = reinterpret_cast<const unsigned char*>(p);
                // Byte-order marks and the two UTF-8 non-characters count as white space.
                if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) ||
                                     (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                    p += 3;
                    continue;
                }
                if (!IsWhiteSpace(*p)) break;
                ++p;
            }
        } else {
            while (*p != 0 && IsWhiteSpace(*p)) ++p;
        }
        return p;
    }

    static const char* ReadName(const char* p, const char** start) {
        if (p == nullptr || *p == 0 || !(IsAlpha(static_cast<unsigned char>(*p)) || *p == '_'))
            return nullptr;
        *start = p;
        while (*p != 0 && (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' ||
                           *p == '.' || *p == ':'))
            ++p;
        return p;
    }

    // An entity: "&#x...;" and "&#...;" jump to their ";" when the digits before it (back to
    // the "x" or "#") are valid; the five named entities; anything else is the "&" alone.
    static const char* GetEntity(const char* p) {
        // In "&#x41;" the scan finds the ";", walks back over "1" and "4" to the "x" and returns
        // the place after the ";". In "&#65 b;" it meets the space first and fails. The backward
        // walk ends because the "x" or "#" is known to be there.
        if (p[1] == '#' && p[2] != 0) {
            const bool hex = p[2] == 'x';
            if (hex && p[3] == 0) return nullptr;
            const char* q = std::strchr(p + (hex ? 3 : 2), ';');
            if (q == nullptr) return nullptr;
            const char* end = q + 1;
            for (--q; *q != (hex ? 'x' : '#'); --q) {
                const bool digit = *q >= '0' && *q <= '9';
                const bool hexLetter = (*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F');
                if (!digit && !(hex && hexLetter)) return nullptr;
            }
            return end;
        }
        static const char* const kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
        for (const char* named : kNamed)
            if (std::strncmp(named, p, std::strlen(named)) == 0) return p + std::strlen(named);
        return p + 1;
    }

    // One character: in UTF-8 a lead byte takes its whole sequence, whatever follows it.
    const char* GetChar(const char* p) const {
        const int length = encoding_ == Encoding::Utf8 ? Utf8Length(static_cast<unsigned char>(*p)) : 1;
        if (length == 1) return *p == '&' ? GetEntity(p) : p + 1;
        // This can pass the end of the text: a lead byte 0xF0 in the last place moves 4 bytes on,
        // to the fourth padding NUL, where the callers' loops still stop.
        return p + length;
    }

    static int Utf8Length(unsigned char lead) {
        if (lead >= 0xC2 && lead <= 0xDF) return 2;
        if (lead >= 0xE0 && lead <= 0xEF) return 3;
        if (lead >= 0xF0 && lead <= 0xF4) return 4;
        return 1;
    }

    const char* ReadText(const char* p, const char* endTag) const {
        while (p != nullptr && *p != 0 && !StringEqual(p, endTag, false)) p = GetChar(p);
        // The end tag's length is added even if the text ran out first. The result then lies in
        // the padding and reads as NUL, which callers take as the end.
        if (p != nullptr) p += std::strlen(endTag);
        return p;
    }

    const char* ParseAttribute(const char* p) const {
        p = SkipWhiteSpace(p);
        if (p == nullptr || *p == 0) return nullptr;
        const char* name = nullptr;
        p = ReadName(p, &name);
        if (p == nullptr || *p == 0) return nullptr;
        p = SkipWhiteSpace(p);
        if (p == nullptr || *p != '=') return nullptr;
        p = SkipWhiteSpace(p + 1);
        if (p == nullptr || *p == 0) return nullptr;
        if (*p == '\'') return ReadText(p + 1, "'");
        if (*p == '"') return ReadText(p + 1, "\"");
        // An unquoted value ends at white space, "/" or ">", and that character is left for
        // ParseElement. A quote inside it is an error.
        while (*p != 0 && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '\'' || *p == '"') return nullptr;
            ++p;
        }
        return p;
    }

    // Identify, then the node's own parse; declaration tells whether it was a declaration.
    const char* ParseNode(const char* p, int depth, bool* declaration) {
        const char* q = SkipWhiteSpace(p);
        if (q == nullptr || *q != '<') return nullptr;
        // The longer openings are tested before "<!", which is a prefix of both the comment and
        // the CDATA opening. As these are prefix tests, "<?xml-stylesheet" is also taken as a
        // declaration.
        if (StringEqual(q, "<?xml", true)) {
            if (declaration != nullptr) *declaration = true;
            return ParseDeclaration(p);
        }
        if (StringEqual(q, "<!--", false)) return ParseComment(p);
        // ParseCdata skips no white space itself; Measure and ReadValue have both skipped it
        // before they call ParseNode.
        if (StringEqual(q, "<![CDATA[", false)) return ParseCdata(p);
        if (StringEqual(q, "<!", false)) return ParseUnknown(p);
        if (IsAlpha(static_cast<unsigned char>(q[1])) || q[1] == '_') return ParseElement(p, depth);
        return ParseUnknown(p);
    }

    const char* ParseDeclaration(const char* p) const {
        p = SkipWhiteSpace(p);
        if (p == nullptr || !StringEqual(p, "<?xml", true)) return nullptr;
        p += 5;
        while (p != nullptr && *p != 0) {
            if (*p == '>') return p + 1;
            p = SkipWhiteSpace(p);
            // These three are read as attributes so that a ">" inside their quotes does not end
            // the declaration. Other words, the closing "?" among them, are stepped over up to
            // white space or ">".
            if (StringEqual(p, "version", true) || StringEqual(p, "encoding", true) ||
                StringEqual(p, "standalone", true)) {
                p = ParseAttribute(p);
            } else {
                while (*p != 0 && *p != '>' && !IsWhiteSpace(*p)) ++p;
            }
        }
        return nullptr;
    }

    const char* ParseComment(const char* p) const {
        p = SkipWhiteSpace(p);
        if (!StringEqual(p, "<!--", false)) return nullptr;
        p += 4;
        while (*p != 0 && !StringEqual(p, "-->", false)) ++p;
        // An unclosed comment also moves 3 bytes on, into the padding, so the caller finds a NUL
        // and stops.
        return p + 3;
    }

    const char* ParseCdata(const char* p) const {
        if (!StringEqual(p, "<![CDATA[", false)) return nullptr;
        p += 9;
        while (*p != 0 && !StringEqual(p, "]]>", false)) ++p;
        return p + 3;
    }

    const char* ParseUnknown(const char* p) const {
        p = SkipWhiteSpace(p);
        if (p == nullptr || *p != '<') return nullptr;
        ++p;
        while (*p != 0 && *p != '>') ++p;
        // The first ">" ends the node, even inside a DOCTYPE with a bracketed part: "<!DOCTYPE a
        // [<!ELEMENT b (c)>]>" leaves "]>" behind, which ParseNode then rejects.
        return *p == '>' ? p + 1 : p;
    }

    // An element at depth (top-level elements at 1); its child elements are at depth + 1.
    const char* ParseElement(const char* p, int depth) {
        // ParseElement, ReadValue and ParseNode call each other, so this test also bounds the
        // stack that the measuring itself uses. The flag tells this null apart from a syntax
        // error.
        if (depth > limit_) {
            tooDeep_ = true;
            return nullptr;
        }
        // Counted before the tag is checked, so a broken element counts too: "<a><b" measures 2.
        if (depth > deepest_) deepest_ = depth;
        p = SkipWhiteSpace(p);
        if (p == nullptr || *p != '<') return nullptr;
        p = SkipWhiteSpace(p + 1);
        const char* nameStart = nullptr;
        p = ReadName(p, &nameStart);
        if (p == nullptr || *p == 0) return nullptr;
        // The end tag may have white space before its ">".
        const std::string endTag = "</" + std::string(nameStart, p);
        while (p != nullptr && *p != 0) {
            p = SkipWhiteSpace(p);
            if (p == nullptr || *p == 0) return nullptr;
            if (*p == '/') {
                ++p;
                return *p == '>' ? p + 1 : nullptr;
            }
            if (*p == '>') {
                p = ReadValue(p + 1, depth);
                // ReadValue stops at whatever "</" comes next; here it must be this element's own.
                // "<a></ab>" passes the prefix test but fails below, where "b" stands in place of
                // ">".
                if (p == nullptr || *p == 0 || !StringEqual(p, endTag.c_str(), false)) return nullptr;
                p = SkipWhiteSpace(p + endTag.size());
                return p != nullptr && *p == '>' ? p + 1 : nullptr;
            }
            p = ParseAttribute(p);
            if (p == nullptr || *p == 0) return nullptr;
        }
        return p;
    }

    // The content of an element at depth: text and nodes up to its end tag.
    const char* ReadValue(const char* p, int depth) {
        const char* withWhiteSpace = p;
        p = SkipWhiteSpace(p);
        while (p != nullptr && *p != 0) {
            if (*p != '<') {
                // Text keeps its white space, so it is read from before the skip.
                const char* end = ReadText(withWhiteSpace, "<");
                // ReadText steps over the "<", so one step back leaves it for the next round. For
                // "ab<c>" it returns the "c" and this gives the "<".
                p = end != nullptr ? end - 1 : nullptr;
            } else {
                if (StringEqual(p, "</", false)) return p;
                // The null pointer means that a declaration inside an element does not affect the
                // encoding.
                p = ParseNode(p, depth + 1, nullptr);
                if (tooDeep_) return nullptr;
            }
            withWhiteSpace = p;
            p = SkipWhiteSpace(p);
        }
        return p;
    }

    const int limit_;
    const bool declarationPicksUtf8_;
    // Unknown and Legacy read bytes alike; keeping them apart only lets the first declaration
    // decide once.
    Encoding encoding_ = Encoding::Unknown;
    int deepest_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

int MeasureXmlNesting(const char* text, int limit) {
    // The first top-level declaration picks UTF-8 or the legacy encoding by its "encoding"
    // value; measuring both ways leaves that value unread.
    const int utf8 = NestingMeasure(limit, true).Measure(text);
    if (utf8 > limit) return utf8;
    const int legacy = NestingMeasure(limit, false).Measure(text);
    // The larger depth counts, so measures of 3 and 5 give 5 and the limit covers both ways of
    // reading the text.
    return legacy > utf8 ? legacy : utf8;
}

TiXmlNode* XmlNode::Target() const {
    if (documentMode_) return document_;
    return element_;
}

std::string XmlNode::GetName() const {
    const TiXmlNode* node = Target();
    return node != nullptr ? node->ValueStr() : "";
}

std::string XmlNode::GetAttribute(const std::string& name) const {
    // The mode is tested first because element_ is still set after a load and would otherwise
    // answer for the document.
    if (documentMode_ || element_ == nullptr || element_->ToElement() == nullptr) return "";
    const char* value = element_->ToElement()->Attribute(name.c_str());
    return value != nullptr ? value : "";
}

std::string XmlNode::GetText() const {
    if (documentMode_ || element_ == nullptr || element_->ToElement() == nullptr) return "";
    const char* text = element_->ToElement()->GetText();
    return text != nullptr ? text : "";
}

// For "<a>x<b/>y</a>" this gives "xy" where GetText gives "x". CDATA sections are text nodes in
// TinyXML and are joined too.
std::string XmlNode::GetInnerText() const {
    if (documentMode_ || element_ == nullptr) return "";
    std::string text;
    for (const TiXmlNode* child = element_->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        if (child->ToText() != nullptr) text += child->ValueStr();
    }
    return text;
}

bool XmlNode::IsElement() const {
    return !documentMode_ && element_ != nullptr && element_->ToElement() != nullptr;
}

void XmlNode::RestartAttributes() {
    attributeRestart_ = true;
    currentAttribute_ = nullptr;
}

// After the last attribute the cursor stays null, so further calls keep answering false until
// RestartAttributes. NextChild differs: it rewinds by itself.
bool XmlNode::NextAttribute(std::string& name, std::string& value) {
    if (documentMode_ || element_ == nullptr || element_->ToElement() == nullptr) return false;
    if (attributeRestart_) {
        currentAttribute_ = element_->ToElement()->FirstAttribute();
        attributeRestart_ = false;
    } else if (currentAttribute_ != nullptr) {
        currentAttribute_ = currentAttribute_->Next();
    }
    if (currentAttribute_ == nullptr) return false;
    name = currentAttribute_->Name();
    value = currentAttribute_->Value();
    return true;
}

void XmlNode::RewindChildren() {
    DeleteHandedOut();
    currentChild_ = nullptr;
    childRestart_ = true;
}

bool XmlNode::NextChild(std::string& name, XmlNode*& child) {
    child = nullptr;
    TiXmlNode* parent = Target();
    if (parent == nullptr) return false;
    if (childRestart_) {
        currentChild_ = parent->FirstChild();
        childRestart_ = false;
    } else if (currentChild_ != nullptr) {
        currentChild_ = currentChild_->NextSibling();
    }
    // For "<a><b/>text<c/></a>" the first call gives "b", the second puts "text" in name and
    // answers false, and the third starts again at "b"; "c" is not reached. The name is taken
    // first because the rewind clears the cursor.
    if (currentChild_ == nullptr || currentChild_->ToText() != nullptr) {
        if (currentChild_ != nullptr) name = currentChild_->ValueStr();
        RewindChildren();
        return false;
    }
    name = currentChild_->ValueStr();
    child = new XmlNode(currentChild_);
    handedOut_.emplace_back(child);
    return true;
}

// Answers true just when the first NextChild after a rewind would hand out a child, so comments
// count as well as elements.
bool XmlNode::HasElementChildren() const {
    const TiXmlNode* node = Target();
    if (node == nullptr) return false;
    const TiXmlNode* first = node->FirstChild();
    return first != nullptr && first->ToText() == nullptr;
}

void XmlNode::DeleteHandedOut() {
    std::vector<TSafePointer<XmlNode*>> children;
    // The list is emptied before the deletions, so it holds none of these wrappers while their
    // destructors run. Each destructor deletes that wrapper's own children in turn.
    children.swap(handedOut_);
    for (TSafePointer<XmlNode*>& child : children) delete child.Get();
}
