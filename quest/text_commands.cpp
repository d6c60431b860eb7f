// The script commands of text entities: SetText, ScrollText and AddTextFrase. Each acts only on
// an entity of its text kind; another entity, or a name that finds none, changes nothing.
#include "quest/quest.h"
#include "scene/text_entity.h"

void CQuest::SetText(const std::string& entity, const std::string& text) {
    IView* view = nullptr;
    if (auto* target = DynamicCast<CTextEntity>(FindEntityOrVisual(entity, view))) target->SetText(text);
}

void CQuest::ScrollText(const std::string& entity) {
    if (auto* target = DynamicCast<CScrollTextEntity>(FindEntity(entity))) target->Scroll();
}

void CQuest::AddTextFrase(const std::string& entity, const std::string& phrase) {
    if (auto* target = DynamicCast<CScrollTextEntity>(FindEntity(entity))) target->AddFrase(phrase);
}
