// Small readers the built-in mini-games share when they build their pieces from their view
// definitions.
#pragma once

#include <string>

class CSpriteAnimModel;
class IVisual;
class TXmlNode;

// The element's attribute, or fallback when it is empty or absent.
std::string AttributeOr(const TXmlNode& element, const char* name, const std::string& fallback);
// The attribute read as a number and cut to a whole number ("8.9" is 8; absent is 0).
int WholeAttribute(const TXmlNode& element, const char* name);
// The sprite model "entity" of a piece's visual, or null.
CSpriteAnimModel* EntitySprite(IVisual* visual);
