// TXmlNode: the binary form of an XML element, in memory, in ".xmla" files and in the packed
// XML blob alike.
//
// A record (little-endian, offsets from its start; n = name length + 1):
//   0   u32  marker, always 0
//   4   u32  record size: header and body
//   8   u16  header length: 14 + n
//   10  u16  n
//   12  n    the name and a NUL
//   12+n u16 has-children flag: 1 once a child was added
//   14+n     body: attribute items and child records in the order they were added
// An attribute item is the name and the value, each as a u16 length (characters + 1) followed by
// the characters and a NUL. A child item is a complete record; its first 32-bit word (the marker)
// is 0, which an attribute's never is. Element text is the attribute "content".
//
// Building writes a whole tree into the root's block, which grows as needed; a child returned by
// AddChild is built in a block of its own and folded into its parent's body when the parent goes
// on. Attaching views a record in place; records are checked against the bytes they were attached
// from, and a damaged record or item reads as absent (no name, attributes or children).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/binary.h"

class ICallBack;

class TXmlNode : public SBinary {
    ENGINE_TYPE(TXmlNode, SBinary)

    // Finalizes, then hands out a C-heap copy of the whole record (GetDataSize bytes).
    void CopyTo(std::uint8_t*& out) override;
    ~TXmlNode() override;
    // Views the record at data in place; size is the number of bytes available there, which the
    // record must fit. A damaged record leaves the node empty.
    void Attach(std::uint8_t* data, std::uint32_t size) override;

    // An empty node: no record. The target of Load, Attach and CopyXmlNode.
    TXmlNode();
    // A root node built by Build with the default capacity.
    explicit TXmlNode(const std::string& name);
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    // Starts a new record named name in an owned block of capacity bytes (0: 262,144) that grows
    // when the tree outgrows it.
    void Build(const std::string& name, std::uint32_t capacity = 0);
    void SetAttribute(const std::string& name, const std::string& value);
    void SetAttributeInt(const std::string& name, int value);
    void SetContent(const std::string& text);
    // A new child, built behind this node's body. It stays valid until the next AddChild,
    // SetAttribute, Finalize or CopyTo on this node, which folds it in and deletes it. Null for a
    // node without a record or with borrowed bytes (attached records are read only).
    TXmlNode* AddChild(const std::string& name);
    // Folds every pending child (recursively) into the body; the record is then complete.
    void Finalize();
    // A node named "file" whose body is a copy of the length bytes and whose has-children flag is
    // 1: the in-memory twin of reading an ".xmla" file.
    void InitRawFile(const std::uint8_t* data, std::uint32_t length);

    // Reads a whole document into this node: always a root named "file" whose children are the
    // document's top-level elements (none when nothing could be read). False when no file of
    // that name was found (or MapFilePath refused the name); a file that is there but damaged
    // reads as empty, answers true, and is named in the error log (ReportDamagedXml).
    bool Load(const std::string& path);

    std::string GetName() const { return name_; }
    // The record size: header and body (of a finished node, the bytes that CopyTo hands out).
    std::uint32_t GetDataSize() const;
    bool IsName(const std::string& text) const { return HasRecord() && name_ == text; }
    // False for an empty node and after attaching a damaged record.
    bool HasRecord() const { return Record() != nullptr; }
    // The header's has-children flag.
    bool HasChildrenFlag() const;

    // The value of the first attribute of that name, "" when there is none.
    std::string GetAttribute(const std::string& name) const;
    std::string GetContent() const { return GetAttribute("content"); }
    void ResetAttributes() { attributeRestart_ = true; }
    // The next attribute from the body's cursor, skipping children; false at the end.
    bool NextAttribute(std::string& name, std::string& value);
    // The next child record, handed out as the same cached node each time (valid until the next
    // call); false at the end, after which iteration starts again from the first child. Under a
    // child filter, the children of a matching child follow it before its next sibling.
    bool NextChild(TXmlNode*& child);
    // Ends an iteration early: the next NextChild starts from the first child.
    void ReleaseChild();
    // Children named name are descended into; the listener hears 1 when iteration enters such a
    // child and 0 when it leaves it. Not owned.
    void SetChildFilter(const std::string& name, ICallBack* listener);

private:
    // The byte writers and the file loader of the base would bypass the record's layout.
    using SBinary::LoadFromFile;
    using SBinary::Write;
    using SBinary::WriteInt;
    using SBinary::WriteString;
    using SBinary::WriteWord;

    TXmlNode(const std::string& name, std::uint32_t capacity);

    // Start of the record, or null when the node has none.
    const std::uint8_t* Record() const { return data_; }
    std::uint8_t* Record() { return data_; }
    // Drops the record and everything built or iterated from it.
    void Clear();
    // Room for count more bytes behind the body; false for borrowed bytes, which never grow.
    bool Reserve(std::uint32_t count);
    // Appends bytes at the end of the body and updates the record size.
    bool AppendToBody(const void* bytes, std::uint32_t count);
    // Builds the header of a record named name in an owned block of at least capacity bytes.
    void BuildRecord(const std::string& name, std::uint32_t capacity);
    void SetHasChildren();
    // Points the body view at the bytes behind the header, keeping its cursor.
    void SyncBody();
    void SetRecordSize(std::uint32_t size);

    std::string name_;
    std::uint32_t headerLength_ = 0;
    std::uint32_t capacity_ = 0;  // of a block being built; 0 when attached or copied
    SBinary body_;                // always external: views the bytes behind the header
    std::vector<std::unique_ptr<TXmlNode>> pending_;
    std::unique_ptr<TXmlNode> cachedChild_;
    TXmlNode* descent_ = nullptr;  // not owned: the cached child or null
    bool attributeRestart_ = false;
    std::string childFilter_;
    ICallBack* filterListener_ = nullptr;

    friend void CopyXmlNode(TXmlNode& destination, const TXmlNode& source);
};

// Makes destination an independent copy of source's record (pending children of the source are
// not copied, so source should be finalised).
void CopyXmlNode(TXmlNode& destination, const TXmlNode& source);
