// The loader of XML documents: text XML (through XmlNode) turned into the binary node form, and
// TXmlNode::Load, the one entry through which data files are read as documents.
#pragma once

#include <string>

class TXmlNode;
class XmlNode;

// Fills destination (already built with its name) from source: the attributes of an element
// source, then its child elements, recursively. Comments, the XML declaration and other nodes
// that are not elements are skipped; a child element's text is kept only for elements named
// "SCRIPT" that have no child elements, as the attribute "content". Children after the first
// text node of an element are not converted. False, with the conversion cut short, for a source
// nested deeper than kMaxXmlNesting elements (the recursion stays bounded).
bool ConvertXmlToBinary(TXmlNode& destination, XmlNode& source);

// After a document was loaded from the file at path: when the file was there but is damaged
// (empty, not well-formed, too deep), one line in the error log names it and what is wrong.
void ReportDamagedXml(const std::string& path, const XmlNode& document);
