#include "foundation/xml_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tinyxml_node.h"
#include "foundation/xml_node.h"
#include "platform/win32_files.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/test_environment.h"

using testing_support::TestDataPath;
using testing_support::WriteFile;

namespace {

// Runs a test inside a fresh folder, since documents are read relative to the working folder.
class XmlLoaderTest : public testing_support::GameFolderTest {};

std::vector<std::string> ChildNames(TXmlNode& node) {
    std::vector<std::string> names;
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) names.push_back(child->GetName());
    return names;
}

// The bytes of an ".xmla" file holding one top-level element with one attribute.
std::string XmlaWith(const std::string& element, const std::string& attribute,
                     const std::string& value) {
    TXmlNode root("file");
    root.AddChild(element)->SetAttribute(attribute, value);
    std::uint8_t* copy = nullptr;
    root.CopyTo(copy);
    const std::string body(reinterpret_cast<const char*>(copy) + 19, root.GetDataSize() - 19);
    std::free(copy);
    return body;
}

}  // namespace

TEST_F(XmlLoaderTest, FindsTheDocumentUnderAssetsPreferringXmla) {
    struct Case {
        const char* load;
        const char* textFile;    // written as <TEXT/>, or null
        const char* binaryFile;  // written as an .xmla with <BINARY/>, or null
        const char* expected;    // the first top-level element, or "" for none
    };
    const Case cases[] = {
        {"quests/x.xml", "assets/quests/x.xml", nullptr, "TEXT"},
        {"quests/x.xml", "assets/quests/x.xml", "assets/quests/x.xmla", "BINARY"},
        {"assets/fonts/a.xml", "assets/fonts/a.xml", nullptr, "TEXT"},
        {"assets/fonts/a.xml", "assets/assets/fonts/a.xml", nullptr, ""},
        {"/x.xml", "assets/x.xml", nullptr, ""},  // an absolute name is refused, not read inside
        {"assets/data", "assets/data", nullptr, "TEXT"},
        {"assets/data", "assets/data", "assets/data.xmla", "BINARY"},
        {"assetsX/y.xml", "assets/assetsX/y.xml", nullptr, "TEXT"},
        {"quests\\Menu\\Menu.xml", "assets/quests/menu/menu.xml", nullptr, "TEXT"},
        {"quests/none.xml", nullptr, nullptr, ""},
        {"../outside.xml", "outside.xml", nullptr, ""},
        {"quests/../../outside.xml", "outside.xml", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        std::filesystem::remove_all(dir_.Path() / "assets");
        ClearNativePathCache();
        if (c.textFile != nullptr) WriteFile(dir_.Path() / c.textFile, "<TEXT/>");
        if (c.binaryFile != nullptr) {
            WriteFile(dir_.Path() / c.binaryFile, XmlaWith("BINARY", "a", "1"));
        }
        TXmlNode document;
        document.Load(c.load);
        ASSERT_TRUE(document.IsName("file"));
        const std::vector<std::string> names = ChildNames(document);
        if (*c.expected == '\0') {
            EXPECT_TRUE(names.empty());
        } else {
            EXPECT_EQ(names, std::vector<std::string>{c.expected});
        }
    }
}

TEST_F(XmlLoaderTest, XmlaFilesAreTheBodyOfTheRoot) {
    WriteFile(dir_.Path() / "assets/doc.xmla", XmlaWith("ONE", "k", "v") + XmlaWith("TWO", "a", "b"));
    TXmlNode document;
    document.Load("doc.xml");
    EXPECT_EQ(ChildNames(document), (std::vector<std::string>{"ONE", "TWO"}));
    TXmlNode* child = nullptr;
    ASSERT_TRUE(document.NextChild(child));
    EXPECT_EQ(child->GetAttribute("k"), "v");
    document.ReleaseChild();

    // An empty .xmla: a root with the has-children flag and no children.
    WriteFile(dir_.Path() / "assets/empty.xmla", "");
    WriteFile(dir_.Path() / "assets/empty.xml", "<NOT_READ/>");
    TXmlNode empty;
    empty.Load("empty.xml");
    EXPECT_TRUE(empty.HasChildrenFlag());
    EXPECT_EQ(empty.GetDataSize(), 19u);
    EXPECT_FALSE(empty.NextChild(child));

    // A damaged .xmla body yields what can be read of it, never more.
    std::string damaged = XmlaWith("GOOD", "k", "v") + XmlaWith("CUT", "k", "v");
    damaged.resize(damaged.size() - 3);
    WriteFile(dir_.Path() / "assets/damaged.xmla", damaged);
    TXmlNode partial;
    partial.Load("damaged.xml");
    EXPECT_EQ(ChildNames(partial), std::vector<std::string>{"GOOD"});
}

TEST_F(XmlLoaderTest, ConvertsTextXmlSkippingCommentsAndKeepingScriptText) {
    std::filesystem::copy_file(TestDataPath("xml/conversion.xml"), dir_.Path() / "conv.xml");
    TXmlNode document;
    document.Load("/../conv.xml");  // climbs out: nothing
    EXPECT_TRUE(ChildNames(document).empty());
    std::filesystem::create_directory(dir_.Path() / "assets");
    std::filesystem::rename(dir_.Path() / "conv.xml", dir_.Path() / "assets/conv.xml");
    document.Load("conv.xml");

    ASSERT_TRUE(document.IsName("file"));
    std::string name, value;
    document.ResetAttributes();
    EXPECT_FALSE(document.NextAttribute(name, value));  // the root has no attributes
    EXPECT_EQ(ChildNames(document), (std::vector<std::string>{"A", "Z"}));

    TXmlNode* a = nullptr;
    ASSERT_TRUE(document.NextChild(a));
    EXPECT_EQ(a->GetAttribute("k"), "1");
    EXPECT_EQ(a->GetAttribute("j"), "two");
    EXPECT_EQ(a->GetContent(), "");
    std::vector<std::string> seen;
    TXmlNode* child = nullptr;
    while (a->NextChild(child)) {
        std::string line = child->GetName() + "[" + child->GetContent() + "]";
        std::string attributeName, attributeValue;
        child->ResetAttributes();
        while (child->NextAttribute(attributeName, attributeValue)) {
            if (attributeName != "content") line += " " + attributeName + "=" + attributeValue;
        }
        std::vector<std::string> grandchildren = ChildNames(*child);
        for (const std::string& grandchild : grandchildren) line += " <" + grandchild + ">";
        seen.push_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "SCRIPT[run()]",
                        "B[]",
                        "SCRIPT[\nfunction Pick()\n    Say(\"a  b\")\nend\n]",
                        "MIXED[] <FIRST>",
                        "SCRIPT[] type=lua <INNER>",
                    }));
}

TEST_F(XmlLoaderTest, ScriptLineBreaksSurviveCarriageReturnsAndMalformedFilesGiveNothing) {
    WriteFile(dir_.Path() / "assets/crlf.xml", "<S>\r\n<SCRIPT>a()\r\n  b()\r\n</SCRIPT>\r\n</S>\r\n");
    TXmlNode document;
    document.Load("crlf.xml");
    TXmlNode* s = nullptr;
    ASSERT_TRUE(document.NextChild(s));
    TXmlNode* script = nullptr;
    ASSERT_TRUE(s->NextChild(script));
    EXPECT_EQ(script->GetContent(), "a()\n  b()\n");

    WriteFile(dir_.Path() / "assets/bad.xml", "<A><B></A>");
    TXmlNode bad;
    bad.Load("bad.xml");
    EXPECT_TRUE(bad.IsName("file"));
    EXPECT_TRUE(ChildNames(bad).empty());
    EXPECT_EQ(bad.GetDataSize(), 19u);
}

TEST_F(XmlLoaderTest, XmlNodeIteratesAsTinyXmlHoldsIt) {
    WriteFile(dir_.Path() / "w.xml",
              "<?xml version=\"1.0\"?><!--c--><R b=\"2\" a=\"1\">lead<X/></R><Q><Y/>t</Q>");
    XmlNode document;
    document.LoadFile((dir_.Path() / "w.xml").string());
    EXPECT_EQ(document.GetName(), (dir_.Path() / "w.xml").string());
    EXPECT_EQ(document.GetAttribute("b"), "");
    EXPECT_TRUE(document.HasElementChildren());

    std::vector<std::string> names;
    std::string name;
    XmlNode* child = nullptr;
    while (document.NextChild(name, child)) names.push_back(name);
    // The declaration has an empty name; the comment gives its text.
    EXPECT_EQ(names, (std::vector<std::string>{"", "c", "R", "Q"}));

    // A finished iteration starts again at the first child.
    ASSERT_TRUE(document.NextChild(name, child));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(child->IsElement());
    ASSERT_TRUE(document.NextChild(name, child));
    ASSERT_TRUE(document.NextChild(name, child));
    ASSERT_EQ(name, "R");
    XmlNode* r = child;
    EXPECT_TRUE(r->IsElement());
    EXPECT_EQ(r->GetText(), "lead");
    EXPECT_FALSE(r->HasElementChildren());
    XmlNode* inner = nullptr;
    EXPECT_FALSE(r->NextChild(name, inner));  // the first child is text: nothing
    std::vector<std::string> attributes;
    std::string attributeName, attributeValue;
    while (r->NextAttribute(attributeName, attributeValue)) {
        attributes.push_back(attributeName + "=" + attributeValue);
    }
    EXPECT_EQ(attributes, (std::vector<std::string>{"b=2", "a=1"}));
    EXPECT_FALSE(r->NextAttribute(attributeName, attributeValue));
    r->RestartAttributes();
    EXPECT_TRUE(r->NextAttribute(attributeName, attributeValue));

    XmlNode* q = nullptr;
    ASSERT_TRUE(document.NextChild(name, q));
    EXPECT_TRUE(q->HasElementChildren());
    EXPECT_EQ(q->GetText(), "");
    ASSERT_TRUE(q->NextChild(name, inner));
    EXPECT_EQ(name, "Y");
    EXPECT_FALSE(q->NextChild(name, inner));  // stops at the text

    XmlNode missing;
    missing.LoadFile((dir_.Path() / "missing.xml").string());
    EXPECT_FALSE(missing.NextChild(name, child));
    EXPECT_FALSE(missing.HasElementChildren());
}

namespace {

// depth elements named D nested inside one another, closed in order.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<D>";
    for (int i = 0; i < depth; ++i) text += "</D>";
    return text;
}

// The depth of the deepest element of a converted document (its top-level elements at 1).
int ConvertedDepth(TXmlNode& node) {
    int deepest = 0;
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        const int depth = 1 + ConvertedDepth(*child);
        if (depth > deepest) deepest = depth;
    }
    return deepest;
}

}  // namespace

TEST_F(XmlLoaderTest, DocumentsEndingInsideACharacterOrMarkupAreReadInBounds) {
    // Each ends where the parser steps past its text (a UTF-8 lead byte, an unclosed value,
    // comment or CDATA section); under AddressSanitizer a read past the copy would show.
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF<a>\xF0", ""},
        {"<?xml version=\"1.0\"?><a>\xE2\x82", ""},
        {"<a x=\"\xF0", ""},
        {"<a x='", ""},
        {"<a><!--", ""},
        {"<a><![CDATA[", ""},
        {"<a>&#x", ""},
        {"\xEF\xBB\xBF<ok v=\"\xE2\x82\xAC\"/>", "\xE2\x82\xAC"},  // whole characters read
    };
    for (const auto& [bytes, value] : cases) {
        SCOPED_TRACE(bytes);
        WriteFile(dir_.Path() / "assets/edge.xml", bytes);
        TXmlNode document;
        document.Load("edge.xml");
        TXmlNode* first = nullptr;
        if (value.empty()) {
            EXPECT_FALSE(document.NextChild(first));
        } else {
            ASSERT_TRUE(document.NextChild(first));
            EXPECT_EQ(first->GetAttribute("v"), value);
        }
        XmlNode memory;
        memory.LoadMemory("edge", bytes.data(), bytes.size());
        EXPECT_EQ(memory.HasElementChildren(), !value.empty());
    }
}

TEST_F(XmlLoaderTest, NestingBeyondTheLimitIsRefusedAsBroken) {
    const std::pair<int, int> cases[] = {
        {kMaxXmlNesting, kMaxXmlNesting},  // the deepest accepted document converts whole
        {kMaxXmlNesting + 1, 0},
        {40000, 0},  // would overflow the stack of a recursive parse
    };
    for (const auto& [depth, converted] : cases) {
        SCOPED_TRACE(depth);
        WriteFile(dir_.Path() / "assets/deep.xml", Nested(depth));
        TXmlNode document;
        document.Load("deep.xml");
        EXPECT_TRUE(document.IsName("file"));
        EXPECT_EQ(ConvertedDepth(document), converted);
    }
    // Wide documents are not deep: a thousand siblings load.
    std::string wide = "<R>";
    for (int i = 0; i < 1000; ++i) wide += "<C/>";
    WriteFile(dir_.Path() / "assets/wide.xml", wide + "</R>");
    TXmlNode document;
    document.Load("wide.xml");
    EXPECT_EQ(ConvertedDepth(document), 2);
}

TEST(XmlNesting, MeasuredAsTheParserReadsTheText) {
    // Units repeated 300 times: markup that a plain count of tags would misread.
    const struct {
        const char* unit;
        const char* prefix;
        int depth;  // 257 (past the limit) or the real depth
    } cases[] = {
        {"<a>", "", 257},
        {"<a/>", "", 1},
        {"<a><b></b\n>", "", 257},       // white space may stand before an end tag's ">"
        {"<a><b></bc>", "", 2},            // but not more of a name
        {"<a x=\"/>\">", "", 257},          // "/>" inside a value closes nothing
        {"<a x='</a>'>", "", 257},
        {"<a><!-- <b> -->", "", 257},       // comments hide neither the opening nor the depth
        {"<!-- <a> -->", "", 0},
        {"<![CDATA[<a>]]>", "<r>", 1},
        {"<a>\xE0</x>", "\xEF\xBB\xBF", 257},     // in UTF-8 the lead byte swallows "</"
        {"<a>\xE0</x>", "", 1},                    // byte by byte, "</x>" ends the parse
        {"<a>\xE0</x>", "<?xml version=\"1.0\"?>", 257},  // a declaration without encoding: UTF-8
        {"<a>&#x<b>x;", "", 257},          // the entity jumps to its ";"
        {"<a>&#<b>x;", "", 1},             // an invalid entity stops the parse
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + c.unit);
        std::string text = c.prefix;
        for (int i = 0; i < 300; ++i) text += c.unit;
        const std::vector<char> prepared = PrepareXmlText(text.data(), text.size());
        EXPECT_EQ(MeasureXmlNesting(prepared.data(), kMaxXmlNesting), c.depth);
    }
}
