#include "foundation/tinyxml_node.h"

#include <cstdio>

#include <tinyxml.h>

#include "platform/win32_files.h"

XmlNode::XmlNode()
    : ownsDocument_(true),
      ownsElement_(true),
      document_(new TiXmlDocument()),
      element_(new TiXmlElement("ROOT")) {}

XmlNode::XmlNode(TiXmlNode* node) : element_(node) {}

XmlNode::~XmlNode() {
    DeleteHandedOut();
    if (ownsDocument_) delete document_;
    if (ownsElement_) delete element_;
}

void XmlNode::LoadFile(const std::string& path) {
    DeleteHandedOut();
    currentChild_ = nullptr;
    currentAttribute_ = nullptr;
    childRestart_ = true;
    attributeRestart_ = true;
    if (ownsDocument_) delete document_;
    document_ = new TiXmlDocument(path);
    ownsDocument_ = true;
    documentMode_ = true;
    TiXmlBase::SetCondenseWhiteSpace(false);
    FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return;
    if (!document_->LoadFile(file, TIXML_ENCODING_UNKNOWN)) document_->Clear();
    std::fclose(file);
    document_->SetValue(path);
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
    if (documentMode_ || element_ == nullptr || element_->ToElement() == nullptr) return "";
    const char* value = element_->ToElement()->Attribute(name.c_str());
    return value != nullptr ? value : "";
}

std::string XmlNode::GetText() const {
    if (documentMode_ || element_ == nullptr || element_->ToElement() == nullptr) return "";
    const char* text = element_->ToElement()->GetText();
    return text != nullptr ? text : "";
}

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

bool XmlNode::HasElementChildren() const {
    const TiXmlNode* node = Target();
    if (node == nullptr) return false;
    const TiXmlNode* first = node->FirstChild();
    return first != nullptr && first->ToText() == nullptr;
}

void XmlNode::DeleteHandedOut() {
    std::vector<TSafePointer<XmlNode*>> children;
    children.swap(handedOut_);
    for (TSafePointer<XmlNode*>& child : children) delete child.Get();
}
