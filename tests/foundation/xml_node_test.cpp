/*
 * Checks the binary record behind TXmlNode: its exact bytes, how it is built, copied, attached and
 * iterated, and what broken input reads as. Several tests build a tree, turn it into bytes with
 * Serialize and read those bytes back through a second node. A child is filled in through the
 * pointer AddChild returns and joins the parent's bytes when the parent is finalized or given
 * another attribute. A node remembers how far its child and attribute iterations have come, so
 * tests that stop early call ReleaseChild, and tests that walk attributes call ResetAttributes
 * first.
 */
#include "foundation/xml_node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/call_back.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// CopyTo hands back a block that the caller must release with free, so the bytes go into a vector
// before that. The size is asked for after the copy, so that it describes the record as CopyTo
// left it.
Bytes Serialize(TXmlNode& node) {
    std::uint8_t* copy = nullptr;
    node.CopyTo(copy);
    Bytes bytes(copy, copy + node.GetDataSize());
    std::free(copy);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The names of the children that iteration hands out, in order.
std::vector<std::string> ChildNames(TXmlNode& node) {
    // The loop runs until NextChild returns false, which also leaves the node ready to start again
    // at its first child. Stopping sooner would make the next iteration carry on from the middle.
    std::vector<std::string> names;
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) names.push_back(child->GetName());
    return names;
}

// Keeps the notified values in order of arrival. The filter test reads the length of the list
// between steps to see when each notification came, and the values to see which kind it was.
class RecordingListener : public ICallBack {
public:
    void OnCallBack(std::intptr_t value) override { events.push_back(static_cast<int>(value)); }
    std::vector<int> events;
};

}  // namespace

TEST(TXmlNode, GoldenBytesOfRootAttributeAndChild) {
    TXmlNode root;
    root.Build("file");
    root.Finalize();
    // The layout is four zero bytes, the record size (0x13 = 19), the header length (19 as well,
    // as there is no body yet), the name length with its terminator (5), the name, and two bytes
    // for the has-children flag. Numbers are stored low byte first.
    const Bytes header = {0, 0, 0, 0, 0x13, 0, 0, 0, 0x13, 0, 0x05, 0, 'f', 'i', 'l', 'e', 0, 0, 0};
    EXPECT_EQ(Serialize(root), header);

    root.SetAttribute("a", "1");
    // An attribute is a name length, the name, a value length and the value, both lengths counting
    // the terminator: 2 + 2 + 2 + 2 = 8 bytes. Only the record size at offset 4 grows with it; the
    // header length at offset 8 stays 19.
    const Bytes attribute = {0x02, 0, 'a', 0, 0x02, 0, '1', 0};
    Bytes expected = header;
    expected[4] = 0x13 + 8;
    EXPECT_EQ(root.GetDataSize(), 19u + 8u);
    EXPECT_EQ(Serialize(root), Concat({expected, attribute}));

    root.AddChild("x");
    // The open child has to be folded in before the comparison. It adds a 16-byte record: 12 fixed
    // bytes, "x" with its terminator, and the flag. The root's size becomes 19 + 8 + 16 = 43,
    // which still fits in the one byte changed here.
    root.Finalize();
    expected[4] = 0x13 + 8 + 16;
    expected[17] = 1;  // has-children flag
    const Bytes child = {0, 0, 0, 0, 16, 0, 0, 0, 16, 0, 2, 0, 'x', 0, 0, 0};
    EXPECT_EQ(Serialize(root), Concat({expected, attribute, child}));
    EXPECT_TRUE(root.HasChildrenFlag());
}

TEST(TXmlNode, BuildCopyAttachRoundTrip) {
    TXmlNode root("file");
    TXmlNode* scene = root.AddChild("SCENE");
    scene->SetAttribute("name", "hall");
    scene->SetAttributeInt("layer", -3);
    TXmlNode* object = scene->AddChild("OBJECT");
    object->SetAttribute("id", "lamp");
    object->SetContent("line 1\nline 2");
    // The attribute lands behind OBJECT in the bytes, so a lookup of "after" has to step over a
    // whole child record to reach it.
    scene->SetAttribute("after", "child");  // folds OBJECT in first
    root.AddChild("EMPTY");

    Bytes bytes = Serialize(root);
    ASSERT_EQ(bytes.size(), root.GetDataSize());

    // Attach the copy in place, then make an independent copy of it and drop the bytes.
    TXmlNode kept;
    {
        // The block lives only to the end of this scope. If the copy still pointed into it, the
        // reads from kept below would touch freed memory.
        auto block = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(block.get(), bytes.data(), bytes.size());
        TXmlNode attached;
        attached.Attach(block.get(), static_cast<std::uint32_t>(bytes.size()));
        ASSERT_TRUE(attached.IsName("file"));
        EXPECT_EQ(attached.GetDataSize(), bytes.size());
        CopyXmlNode(kept, attached);
    }

    // The same expectations run on the node that was built and on the one copied from attached
    // bytes, so a difference between writing and reading shows up under its own trace label.
    for (TXmlNode* node : {&root, &kept}) {
        SCOPED_TRACE(node == &root ? "built" : "copied");
        EXPECT_EQ(ChildNames(*node), (std::vector<std::string>{"SCENE", "EMPTY"}));
        TXmlNode* child = nullptr;
        ASSERT_TRUE(node->NextChild(child));
        EXPECT_TRUE(child->IsName("SCENE"));
        EXPECT_FALSE(child->IsName("scene"));
        EXPECT_EQ(child->GetAttribute("name"), "hall");
        EXPECT_EQ(child->GetAttribute("layer"), "-3");
        EXPECT_EQ(child->GetAttribute("after"), "child");
        TXmlNode* grandchild = nullptr;
        ASSERT_TRUE(child->NextChild(grandchild));
        EXPECT_EQ(grandchild->GetAttribute("id"), "lamp");
        EXPECT_EQ(grandchild->GetContent(), "line 1\nline 2");
        EXPECT_FALSE(child->NextChild(grandchild));
        // The loop above left this node on its first child; letting it go returns the iteration to
        // the start.
        node->ReleaseChild();
    }
    // Walking the copy must not alter it, so its bytes are compared again after all the reads.
    EXPECT_EQ(Serialize(kept), bytes);
}

TEST(TXmlNode, AttributesAndChildrenInterleaved) {
    TXmlNode root("file");
    TXmlNode* a = root.AddChild("A");
    // This attribute lies inside the bytes of A, which are part of the root's body. The root must
    // not find it when it searches its own attributes.
    a->SetAttribute("only_on_child", "x");
    root.SetAttribute("content", "first");
    root.AddChild("B");
    root.SetAttribute("k", "v");
    // Setting a name twice appends a second entry and does not replace the first. The attribute
    // walk below therefore lists both, while a lookup stops at the earlier one.
    root.SetAttribute("content", "second");  // a lookup finds the first
    root.AddChild("C");
    root.SetAttribute("empty", "");
    root.Finalize();

    EXPECT_EQ(root.GetAttribute("only_on_child"), "");
    EXPECT_EQ(root.GetContent(), "first");
    EXPECT_EQ(root.GetAttribute("k"), "v");
    // GetAttribute gives the same empty string for an empty value and for a missing name. Only the
    // attribute walk tells them apart, as it lists "empty=".
    EXPECT_EQ(root.GetAttribute("empty"), "");
    EXPECT_EQ(root.GetAttribute("missing"), "");
    EXPECT_EQ(root.GetAttribute("con"), "");  // a prefix of a name is not the name

    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"A", "B", "C"}));
    // A finished iteration starts again from the first child.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"A", "B", "C"}));

    std::vector<std::string> attributes;
    std::string name, value;
    root.ResetAttributes();
    while (root.NextAttribute(name, value)) attributes.push_back(name + "=" + value);
    EXPECT_EQ(attributes,
              (std::vector<std::string>{"content=first", "k=v", "content=second", "empty="}));

    // Ending an iteration early restarts it.
    TXmlNode* child = nullptr;
    ASSERT_TRUE(root.NextChild(child));
    ASSERT_TRUE(root.NextChild(child));
    EXPECT_TRUE(child->IsName("B"));
    root.ReleaseChild();
    ASSERT_TRUE(root.NextChild(child));
    EXPECT_TRUE(child->IsName("A"));
}

// A child with the filter's name is handed out like the others, and its own children then follow
// in the same loop before the next sibling.
TEST(TXmlNode, ChildFilterDescendsAndTellsTheListener) {
    TXmlNode root("file");
    root.AddChild("A");
    TXmlNode* mini = root.AddChild("MINI");
    mini->AddChild("B");
    mini->AddChild("C");
    root.AddChild("D");
    root.Finalize();

    RecordingListener listener;
    root.SetChildFilter("MINI", &listener);
    std::vector<std::string> seen;
    TXmlNode* child = nullptr;
    while (root.NextChild(child)) {
        // The count is taken after NextChild returns. MINI:1 means the entry notice (1) came no
        // later than MINI itself, and D:2 means the exit notice (0) came during the call that
        // stepped from C to D.
        seen.push_back(child->GetName() + ":" + std::to_string(listener.events.size()));
    }
    // After each name, how many notifications had arrived.
    EXPECT_EQ(seen, (std::vector<std::string>{"A:0", "MINI:1", "B:1", "C:1", "D:2"}));
    EXPECT_EQ(listener.events, (std::vector<int>{1, 0}));
}

// Each ITEM takes about 268 bytes, most of them in the two 100-character values, so 1500 of them
// come to roughly 400,000 bytes against the 327,680 asserted below.
TEST(TXmlNode, DocumentLargerThanTheDefaultBlock) {
    TXmlNode root("file");
    const std::string value(100, 'v');
    for (int i = 0; i < 1500; ++i) {
        TXmlNode* child = root.AddChild("ITEM");
        child->SetAttributeInt("index", i);
        TXmlNode* leaf = child->AddChild("LEAF");
        for (int j = 0; j < 2; ++j) leaf->SetAttribute("v" + std::to_string(j), value);
    }
    root.SetAttribute("last", "yes");
    root.Finalize();
    ASSERT_GT(root.GetDataSize(), 0x40000u + 0x10000u);

    Bytes bytes = Serialize(root);
    TXmlNode attached;
    attached.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // "last" was written after the final ITEM, so this lookup crosses all 1500 children and fails
    // if any of their sizes is wrong.
    EXPECT_EQ(attached.GetAttribute("last"), "yes");
    int count = 0;
    TXmlNode* child = nullptr;
    while (attached.NextChild(child)) {
        EXPECT_EQ(child->GetAttribute("index"), std::to_string(count));
        TXmlNode* leaf = nullptr;
        ASSERT_TRUE(child->NextChild(leaf));
        EXPECT_EQ(leaf->GetAttribute("v1"), value);
        ++count;
    }
    EXPECT_EQ(count, 1500);

    // A small starting block grows the same way.
    TXmlNode small;
    // The header of "file" takes 19 of these 20 bytes, and the first attribute (n0=0) needs 9
    // more, so the block has to grow at once. Reading n0 and n99 afterwards checks that old
    // content moved along and new content arrived.
    small.Build("file", 20);
    for (int i = 0; i < 100; ++i) small.SetAttributeInt("n" + std::to_string(i), i);
    EXPECT_EQ(small.GetAttribute("n99"), "99");
    EXPECT_EQ(small.GetAttribute("n0"), "0");
}

TEST(TXmlNode, NodesWithoutARecordAndBorrowedBytes) {
    TXmlNode empty;
    TXmlNode* child = nullptr;
    std::string name, value;
    EXPECT_FALSE(empty.HasRecord());
    EXPECT_FALSE(empty.NextChild(child));
    EXPECT_FALSE(empty.NextAttribute(name, value));
    EXPECT_EQ(empty.GetAttribute("a"), "");
    EXPECT_EQ(empty.GetDataSize(), 0u);
    EXPECT_FALSE(empty.IsName(""));
    empty.SetAttribute("a", "b");
    EXPECT_EQ(empty.AddChild("x"), nullptr);
    // The pointer starts at a value that is not null, so the check below proves that CopyTo set it
    // to null and did not merely leave it alone.
    std::uint8_t* copy = reinterpret_cast<std::uint8_t*>(1);
    empty.CopyTo(copy);
    EXPECT_EQ(copy, nullptr);

    // An attached record is read only: its borrowed bytes never change or grow.
    TXmlNode built("r");
    built.SetAttribute("k", "v");
    Bytes bytes = Serialize(built);
    // Compared at the end, to show that the refused writes left the borrowed bytes untouched.
    const Bytes original = bytes;
    TXmlNode attached;
    attached.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    attached.SetAttribute("k2", "v2");
    EXPECT_EQ(attached.AddChild("x"), nullptr);
    EXPECT_EQ(attached.GetAttribute("k2"), "");
    EXPECT_EQ(bytes, original);
}

TEST(TXmlNode, InitRawFileReadsLikeAnXmlaBody) {
    TXmlNode source("file");
    source.AddChild("ONE")->SetAttribute("a", "1");
    source.AddChild("TWO");
    Bytes bytes = Serialize(source);
    // The header of "file" is 12 + 5 + 2 = 19 bytes. What follows it here is just the two child
    // records, since the root has no attributes.
    const Bytes body(bytes.begin() + 19, bytes.end());

    TXmlNode raw;
    // InitRawFile puts a header in front of the body. The result equals the original record, so
    // that header names the root "file" and has the children flag set.
    raw.InitRawFile(body.data(), static_cast<std::uint32_t>(body.size()));
    EXPECT_EQ(Serialize(raw), bytes);
    EXPECT_EQ(ChildNames(raw), (std::vector<std::string>{"ONE", "TWO"}));

    TXmlNode none;
    none.InitRawFile(nullptr, 0);
    // The flag is set even for an empty body, so iteration has to find out from the size that
    // nothing follows.
    EXPECT_TRUE(none.HasChildrenFlag());
    EXPECT_EQ(none.GetDataSize(), 19u);
    EXPECT_TRUE(ChildNames(none).empty());
}

// One record, root "r" with k=v and a child "c" with x=1, damaged in one place at a time. Every
// mutated record is attached from a block of exactly the given size, so a read outside it shows.
TEST(TXmlNode, DamagedAndTruncatedRecordsReadAsAbsent) {
    TXmlNode built("r");
    built.SetAttribute("k", "v");
    built.AddChild("c")->SetAttribute("x", "1");
    const Bytes good = Serialize(built);
    ASSERT_EQ(good.size(), 48u);  // header 16, attribute 8, child 24 (header 16, attribute 8)

    // A row replaces at most one byte and cuts the record to size bytes. The fields after that are
    // what must still be readable: root for HasRecord, k and x for the attribute values ("" when
    // absent), and child for whether the child is found.
    struct Case {
        const char* what;
        int offset;  // -1: no change
        std::uint8_t value;
        std::uint32_t size;
        bool root;
        const char* k;
        bool child;
        const char* x;
    };
    // Offsets follow the layout: the root's header is 0 to 15, k=v is 16 to 23, and the child
    // starts at 24 with its size at 28, its header length at 32 and the value length of x at 44. A
    // size of 47 keeps the root and k, but leaves 23 bytes for a child of 24. A bad length in k
    // also hides the child, because the walk cannot step past it.
    const Case cases[] = {
        {"intact", -1, 0, 48, true, "v", true, "1"},
        {"truncated by one byte", -1, 0, 47, false, "", false, ""},
        {"shorter than a header", -1, 0, 14, false, "", false, ""},
        {"no bytes", -1, 0, 0, false, "", false, ""},
        {"marker not 0", 0, 1, 48, false, "", false, ""},
        {"header length wrong", 8, 17, 48, false, "", false, ""},
        {"name length 0", 10, 0, 48, false, "", false, ""},
        {"record size past the buffer", 4, 49, 48, false, "", false, ""},
        {"record size below the header", 4, 15, 48, false, "", false, ""},
        {"record size cuts the child", 4, 47, 48, true, "v", false, ""},
        {"has-children flag 0", 14, 0, 48, true, "v", false, ""},
        {"attribute name past the body", 16, 0x40, 48, true, "", false, ""},
        {"attribute name length 0", 16, 0, 48, true, "", false, ""},
        {"attribute value past the body", 20, 0x30, 48, true, "", false, ""},
        {"child size past the body", 28, 25, 48, true, "v", false, ""},
        {"child size below a header", 28, 8, 48, true, "v", false, ""},
        {"child header length wrong", 32, 99, 48, true, "v", false, ""},
        {"child attribute value too long", 44, 0xFF, 48, true, "v", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        if (c.offset >= 0) bytes[static_cast<std::size_t>(c.offset)] = c.value;
        // A row of size 0 still gets a one-byte block, but Attach then receives null.
        auto block = std::make_unique<std::uint8_t[]>(c.size > 0 ? c.size : 1);
        std::memcpy(block.get(), bytes.data(), c.size);
        TXmlNode node;
        node.Attach(c.size > 0 ? block.get() : nullptr, c.size);
        EXPECT_EQ(node.HasRecord(), c.root);
        EXPECT_EQ(node.GetAttribute("k"), c.k);
        TXmlNode* child = nullptr;
        const bool found = node.NextChild(child);
        EXPECT_EQ(found, c.child);
        if (found) {
            EXPECT_TRUE(child->IsName("c"));
            EXPECT_EQ(child->GetAttribute("x"), c.x);
            EXPECT_FALSE(node.NextChild(child));
        }
        std::string name, value;
        node.ResetAttributes();
        while (node.NextAttribute(name, value)) EXPECT_EQ(name, "k");
    }
}
