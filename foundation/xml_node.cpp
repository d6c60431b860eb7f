/*
 * Builds, reads and copies XML elements as contiguous byte records. Building appends attribute
 * items to the record; a child grows in its own block until Finalize copies it behind its parent's
 * body, so items keep the order of the calls. Reading walks the body with NextBodyItem, the parser
 * behind GetAttribute, NextAttribute and NextChild. The last two share the cursor in body_, so on
 * one node an attribute walk and a child iteration must run one after the other, not interleaved.
 * The size field inside the record is the authority on its length; size_ covers only the header.
 */
#include "foundation/xml_node.h"

#include <cstdlib>
#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/call_back.h"

namespace {

constexpr std::uint32_t kDefaultCapacity = 0x40000;
constexpr std::uint32_t kChildCapacity = 256;
constexpr std::uint32_t kMinRecordSize = 15;  // the header of a record with an empty name

// The text of a stored string of length bytes (characters + NUL): up to its first NUL.
std::string StoredText(const std::uint8_t* text, std::uint32_t length) {
    const void* nul = std::memchr(text, 0, length);
    const std::size_t chars =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - text)
                       : length;
    return std::string(reinterpret_cast<const char*>(text), chars);
}

// One item of a body: an attribute or a child record.
struct BodyItem {
    bool isChild = false;
    std::uint32_t start = 0;   // offset of the item in the body
    std::uint32_t length = 0;  // bytes of the whole item
    const std::uint8_t* name = nullptr;
    std::uint32_t nameLength = 0;
    const std::uint8_t* value = nullptr;
    std::uint32_t valueLength = 0;
};

// Reads the item at offset and moves offset behind it. At the end of the body, and at an item
// that does not fit in the body or is malformed (which ends what can be read of it), returns
// false and moves offset to the end.
bool NextBodyItem(const std::uint8_t* body, std::uint32_t size, std::uint32_t& offset,
                  BodyItem& item) {
    if (body == nullptr || offset >= size) {
        offset = size;
        return false;
    }
    const std::uint8_t* p = body + offset;
    const std::uint32_t left = size - offset;
    item = BodyItem{};
    item.start = offset;
    // A zero first word marks a child record, whose size stands in the next word. A valid
    // attribute cannot match, since its first two bytes are a non-zero name length.
    if (left >= 4 && LoadLe32(p) == 0) {
        if (left < 8) {
            offset = size;
            return false;
        }
        const std::uint32_t recordSize = LoadLe32(p + 4);
        // A size below a bare header, 0 included, would leave the cursor in place or inside the
        // header; a size above left would reach past the body.
        if (recordSize < kMinRecordSize || recordSize > left) {
            offset = size;
            return false;
        }
        item.isChild = true;
        item.length = recordSize;
    } else {
        // u16 a, a bytes, u16 v, v bytes; both lengths count a NUL, so neither is 0.
        if (left < 6) {
            offset = size;
            return false;
        }
        const std::uint32_t a = LoadLe16(p);
        // Proves that the value's length word is inside the body before it is read. Name "id" with
        // value "7" gives a = 3 and v = 2: 2 + 3 + 2 = 7 bytes are needed here, and 4 + 3 + 2 = 9
        // for the whole item.
        if (a == 0 || 2u + a + 2u > left) {
            offset = size;
            return false;
        }
        const std::uint32_t v = LoadLe16(p + 2 + a);
        if (v == 0 || 4u + a + v > left) {
            offset = size;
            return false;
        }
        item.name = p + 2;
        item.nameLength = a;
        item.value = p + 4 + a;
        item.valueLength = v;
        item.length = 4 + a + v;
    }
    offset += item.length;
    return true;
}

bool NameEquals(const BodyItem& item, const std::string& name) {
    // The stored name ends at its first NUL; it equals name when those characters match.
    if (name.size() >= item.nameLength) return false;
    if (std::memcmp(item.name, name.data(), name.size()) != 0) return false;
    // "id" is stored with length 3, and its third byte must be the NUL; this rejects a stored
    // "idx", which shares the first two characters.
    return item.name[name.size()] == 0;
}

}  // namespace

// body_ only views bytes inside this node's record, so it must never count as their owner.
TXmlNode::TXmlNode() { body_.external_ = true; }

TXmlNode::TXmlNode(const std::string& name) : TXmlNode() { Build(name, 0); }

TXmlNode::TXmlNode(const std::string& name, std::uint32_t capacity) : TXmlNode() {
    BuildRecord(name, capacity);
}

TXmlNode::~TXmlNode() { Clear(); }

// The cached child goes before the bytes because it views them in place, and descent_ may point to
// it. The child filter and its listener are kept, so they stay in force for the next record.
void TXmlNode::Clear() {
    cachedChild_.reset();
    descent_ = nullptr;
    pending_.clear();
    Reset();
    body_.Attach(nullptr, 0);
    name_.clear();
    headerLength_ = 0;
    capacity_ = 0;
    attributeRestart_ = false;
}

void TXmlNode::Build(const std::string& name, std::uint32_t capacity) {
    BuildRecord(name, capacity == 0 ? kDefaultCapacity : capacity);
}

void TXmlNode::BuildRecord(const std::string& name, std::uint32_t capacity) {
    Clear();
    // A name of up to 65,520 characters keeps the header length within its 16-bit field.
    const std::string stored = name.substr(0, 0xFFFFu - 15u);
    // n counts the NUL. For "file", n is 5 and the header 19 bytes; for a name cut to 65,520
    // characters, n is 65,521 and the header 65,535, the largest 16-bit value.
    const std::uint32_t n = static_cast<std::uint32_t>(stored.size()) + 1;
    const std::uint32_t header = 14 + n;
    capacity_ = capacity < header ? header : capacity;
    data_ = static_cast<std::uint8_t*>(std::malloc(capacity_));
    if (data_ == nullptr) std::abort();  // out of memory: the process ends
    external_ = false;
    StoreLe32(data_, 0);
    StoreLe32(data_ + 4, header);
    StoreLe16(data_ + 8, header);
    StoreLe16(data_ + 10, n);
    std::memcpy(data_ + 12, stored.data(), stored.size());
    data_[12 + n - 1] = 0;
    StoreLe16(data_ + 12 + n, 0);
    size_ = header;
    headerLength_ = header;
    // Read back from the record, so a name with an embedded NUL is cut there just as Attach would
    // read it.
    name_ = StoredText(data_ + 12, n);
    Rewind();
    body_.Attach(nullptr, 0);
    SyncBody();
}

std::uint32_t TXmlNode::GetDataSize() const {
    return HasRecord() ? LoadLe32(Record() + 4) : 0;
}

bool TXmlNode::HasChildrenFlag() const {
    // The flag is the last two bytes of the header: offset 17 in the 19-byte header of "file".
    return HasRecord() && LoadLe16(Record() + headerLength_ - 2) != 0;
}

void TXmlNode::SetRecordSize(std::uint32_t size) { StoreLe32(Record() + 4, size); }

void TXmlNode::SetHasChildren() { StoreLe16(Record() + headerLength_ - 2, 1); }

// Must run after a change of data_, headerLength_ or the record size, because body_ holds its own
// pointer and length. Without it, readers would walk a block that has moved or miss appended
// items.
void TXmlNode::SyncBody() {
    if (!HasRecord()) {
        body_.data_ = nullptr;
        body_.size_ = 0;
        body_.readOffset_ = 0;
        body_.readPos_ = nullptr;
        return;
    }
    body_.data_ = data_ + headerLength_;
    body_.size_ = GetDataSize() - headerLength_;
    if (body_.readOffset_ > body_.size_) body_.readOffset_ = body_.size_;
    body_.readPos_ = body_.data_ + body_.readOffset_;
}

bool TXmlNode::Reserve(std::uint32_t count) {
    if (!HasRecord() || external_) return false;
    const std::uint64_t need = static_cast<std::uint64_t>(GetDataSize()) + count;
    if (need > UINT32_MAX) return false;
    if (need <= capacity_) return true;
    // Doubling keeps repeated appends cheap, with need as the floor: capacity 256, size 200 and
    // count 400 give need 600, so the block grows to 600, not 512.
    std::uint64_t grown = static_cast<std::uint64_t>(capacity_) * 2;
    if (grown < need) grown = need;
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    auto* block = static_cast<std::uint8_t*>(std::realloc(data_, static_cast<std::size_t>(grown)));
    if (block == nullptr) std::abort();  // out of memory: the process ends
    data_ = block;
    capacity_ = static_cast<std::uint32_t>(grown);
    // realloc may have moved the block, so both read positions are rebuilt from their offsets.
    readPos_ = data_ + readOffset_;
    SyncBody();
    return true;
}

// The bytes must not lie in this node's own block, since Reserve may move it before the copy.
bool TXmlNode::AppendToBody(const void* bytes, std::uint32_t count) {
    if (!Reserve(count)) return false;
    const std::uint32_t end = GetDataSize();
    std::memcpy(data_ + end, bytes, count);
    SetRecordSize(end + count);
    SyncBody();
    return true;
}

void TXmlNode::SetAttribute(const std::string& name, const std::string& value) {
    // A pending child is folded in first, so the attribute lands behind it in the body. On
    // borrowed bytes the append below is refused and the call changes nothing.
    Finalize();
    if (!HasRecord()) return;
    SBinary item;
    item.WriteString(name);
    item.WriteString(value);
    AppendToBody(item.GetData(), item.GetSize());
}

void TXmlNode::SetAttributeInt(const std::string& name, int value) {
    SetAttribute(name, std::to_string(value));
}

void TXmlNode::SetContent(const std::string& text) { SetAttribute("content", text); }

TXmlNode* TXmlNode::AddChild(const std::string& name) {
    // Folding here means pending_ holds at most one child at a time.
    Finalize();
    if (!HasRecord() || external_) return nullptr;
    SetHasChildren();
    // The constructor that builds in place is private, so make_unique cannot reach it.
    pending_.push_back(std::unique_ptr<TXmlNode>(new TXmlNode(name, kChildCapacity)));
    return pending_.back().get();
}

void TXmlNode::Finalize() {
    for (const std::unique_ptr<TXmlNode>& child : pending_) {
        // Depth first: a child's record has its final size only once its own pending child is
        // inside it.
        child->Finalize();
        AppendToBody(child->Record(), child->GetDataSize());
    }
    pending_.clear();
}

void TXmlNode::CopyTo(std::uint8_t*& out) {
    Finalize();
    out = nullptr;
    if (!HasRecord()) return;
    const std::uint32_t size = GetDataSize();
    out = static_cast<std::uint8_t*>(std::malloc(size));
    if (out == nullptr) std::abort();
    std::memcpy(out, Record(), size);
}

void CopyXmlNode(TXmlNode& destination, const TXmlNode& source) {
    // Clearing the destination would destroy the source if both were the same node.
    if (&destination == &source) return;
    destination.Clear();
    if (!source.HasRecord()) return;
    const std::uint32_t size = source.GetDataSize();
    auto* block = static_cast<std::uint8_t*>(std::malloc(size));
    if (block == nullptr) std::abort();
    std::memcpy(block, source.Record(), size);
    destination.data_ = block;
    destination.external_ = false;
    // The block is exactly as long as the record, so the first append of bytes reallocates it.
    destination.capacity_ = size;
    destination.size_ = source.headerLength_;
    destination.headerLength_ = source.headerLength_;
    destination.name_ = source.name_;
    destination.Rewind();
    destination.SyncBody();
}

void TXmlNode::InitRawFile(const std::uint8_t* data, std::uint32_t length) {
    // 19 is the header size of a record named "file": 14 + 5. A length that would overflow the
    // 32-bit size returns before Build, which leaves the node's present record in place.
    if (length > UINT32_MAX - 19) return;
    Build("file", length + 19);
    SetHasChildren();
    if (length > 0 && data != nullptr) AppendToBody(data, length);
}

void TXmlNode::Attach(std::uint8_t* data, std::uint32_t size) {
    Clear();
    if (data == nullptr || size < kMinRecordSize) return;
    const std::uint32_t recordSize = LoadLe32(data + 4);
    const std::uint32_t header = LoadLe16(data + 8);
    const std::uint32_t n = LoadLe16(data + 10);
    // Requiring recordSize >= header keeps the body length, their difference, from wrapping below
    // 0; recordSize <= size keeps the body within the given bytes. The items of the body are
    // checked later, as they are read.
    if (LoadLe32(data) != 0 || n == 0 || header != 14 + n || recordSize < header || recordSize > size)
        return;
    data_ = data;
    external_ = true;
    size_ = header;
    headerLength_ = header;
    name_ = StoredText(data + 12, n);
    Rewind();
    SyncBody();
}

std::string TXmlNode::GetAttribute(const std::string& name) const {
    // A local offset leaves the shared cursor alone, so a lookup by name may happen in the middle
    // of an iteration.
    std::uint32_t offset = 0;
    BodyItem item;
    while (NextBodyItem(body_.data_, body_.size_, offset, item)) {
        if (!item.isChild && NameEquals(item, name)) return StoredText(item.value, item.valueLength);
    }
    return "";
}

bool TXmlNode::NextAttribute(std::string& name, std::string& value) {
    if (!HasRecord()) return false;
    // ResetAttributes only sets this flag; the rewind happens here. An attribute walk after a
    // child iteration needs it, since the cursor stands where that iteration left it.
    if (attributeRestart_) {
        body_.Rewind();
        attributeRestart_ = false;
    }
    std::uint32_t offset = body_.readOffset_;
    BodyItem item;
    bool found = false;
    while (NextBodyItem(body_.data_, body_.size_, offset, item)) {
        if (!item.isChild) {
            name = StoredText(item.name, item.nameLength);
            value = StoredText(item.value, item.valueLength);
            found = true;
            break;
        }
    }
    body_.readOffset_ = offset;
    body_.readPos_ = body_.data_ + offset;
    return found;
}

// While descent_ is set, calls are passed to that child until it runs out, then this node's own
// cursor goes on. With the filter "G" and the children A, G (holding X and Y) and B, the calls
// return A, G, X, Y, B; the listener hears 1 just before G is returned and 0 before B.
bool TXmlNode::NextChild(TXmlNode*& child) {
    child = nullptr;
    if (descent_ != nullptr) {
        TXmlNode* inner = nullptr;
        if (descent_->NextChild(inner)) {
            child = inner;
            return true;
        }
        descent_ = nullptr;
        if (filterListener_ != nullptr) filterListener_->OnCallBack(0);
    }
    if (!HasRecord()) return false;
    // The cached node doubles as the sign that an iteration is under way: null means start from
    // the first child.
    if (cachedChild_ == nullptr) {
        body_.Rewind();
        cachedChild_ = std::make_unique<TXmlNode>();
    }
    if (!HasChildrenFlag()) {
        ReleaseChild();
        return false;
    }
    std::uint32_t offset = body_.readOffset_;
    BodyItem item;
    bool found = false;
    while (NextBodyItem(body_.data_, body_.size_, offset, item)) {
        if (!item.isChild) continue;
        // Attaching replaces what the cached node showed before, including any iteration begun on
        // it, so a caller must be done with the previous child.
        cachedChild_->Attach(body_.data_ + item.start, item.length);
        if (cachedChild_->HasRecord()) {
            found = true;
            break;
        }
        // A child whose header is damaged reads as absent: go on with the next item.
    }
    body_.readOffset_ = offset;
    body_.readPos_ = body_.data_ + offset;
    if (!found) {
        ReleaseChild();
        return false;
    }
    if (!childFilter_.empty() && cachedChild_->name_ == childFilter_) {
        descent_ = cachedChild_.get();
        if (filterListener_ != nullptr) filterListener_->OnCallBack(1);
    }
    child = cachedChild_.get();
    return true;
}

// Dropping the cached node makes the next NextChild rewind. A descent ended this way sends the
// listener no 0.
void TXmlNode::ReleaseChild() {
    cachedChild_.reset();
    descent_ = nullptr;
}

// The filter is not handed on to the children, so a grandchild of the same name is returned but
// not entered. An empty name turns filtering off.
void TXmlNode::SetChildFilter(const std::string& name, ICallBack* listener) {
    childFilter_ = name;
    filterListener_ = listener;
}
