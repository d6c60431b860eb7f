// The quest's saved state in the current player's profile: the save and the restore steps
// that the load runs.
#include <algorithm>
#include <cstdlib>

#include "foundation/settings.h"
#include "foundation/xml_node.h"
#include "media/music_player.h"
#include "media/atlas.h"
#include "media/texture_ref.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/base_entity.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/quest_panel.h"
#include "screens/quest_hud.h"

namespace {

// Stores the node's finished record as a binary profile value.
void WriteNode(TSettings& settings, const std::string& key, TXmlNode& node, const std::string& user) {
    std::uint8_t* bytes = nullptr;
    node.CopyTo(bytes);
    const std::uint32_t size = node.GetDataSize();
    // If CopyTo yields no bytes, the value saved earlier stays in the profile. The buffer is this
    // function's to free either way.
    if (bytes != nullptr) settings.SetBinary(key, bytes, size, user);
    std::free(bytes);
}

// Reads a binary profile value as a tree into node; false when it is absent or does not parse
// (a damaged value counts as not saved). The bytes stay alive in storage while node is used.
bool ReadNode(const TSettings& settings, const std::string& key, const std::string& user, TXmlNode& node,
              std::unique_ptr<std::uint8_t, decltype(&std::free)>& storage) {
    std::uint32_t size = 0;
    // This form of GetBinary hands over a buffer that the caller owns; storage releases it with
    // std::free.
    storage.reset(settings.GetBinary(key, size, user));
    // A value of one byte is no tree; that size serves as the deletion mark of a view.
    if (storage == nullptr || size < 2) return false;
    node.Attach(storage.get(), size);
    return node.HasRecord();
}

}  // namespace

// Either replaces the view's definition by its present state or, for a view marked as deleted,
// removes the definition and records the deletion. A folded definition reaches the profile only
// when SaveState writes it.
void CQuest::FoldViewIntoDefinition(IView& view, bool keepWhenMessaged, const std::string& user) {
    const std::string name = view.GetName();
    TSettings* settings = GetSettings();
    const bool messaged = std::any_of(messages_.begin(), messages_.end(),
                                      [&name](const auto& message) { return message.first == name; });
    // SaveState asks to keep a deleted view while messages still wait for it, so it is folded like
    // any other. Once they are gone, a later save removes it. ChangeViewSet does not ask for this.
    if (!view.GetValue("deleted").empty() && !(keepWhenMessaged && messaged)) {
        definitions_.erase(name);
        deletedViews_.insert(name);
        if (settings == nullptr) return;
        // A single byte, which ReadQuestParts recognises by its size. The view's values live on
        // under a key of their own, "attic_values" for the view "attic".
        settings->SetBinary(name, "0", 1, user);
        TXmlNode values("VALUELIST");
        view.SaveValues(values);
        WriteNode(*settings, name + "_values", values, user);
        return;
    }
    auto node = std::make_unique<TXmlNode>(view.GetKind());
    view.Save(*node);
    node->Finalize();
    definitions_[name] = std::move(node);
}

void CQuest::SaveState() {
    TSettings* settings = GetSettings();
    // Without settings, or when their lock is not free, nothing is saved. A successful TryLock is
    // matched by the Unlock at the end, so a return added in between would have to release both
    // locks.
    if (settings == nullptr || !settings->TryLock()) return;
    lock_.Enter();
    const std::string user = settings->GetCurrentUser();
    // Both calls come before anything is written, so that what they change in the views or the
    // inventory is part of this save.
    PushFromHand();
    FlushEffects();

    // Indexed: saving a view may queue messages but never changes the view list.
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (definitions_.count(views_[i]->GetName()) != 0) FoldViewIntoDefinition(*views_[i], true, user);
    // A separate loop after the folding, which may erase entries from definitions_. Definitions
    // without loaded="true" are not written, so the next load takes those views from the quest
    // file or from an earlier saved value.
    for (auto& [name, definition] : definitions_)
        if (definition->GetAttribute("loaded") == "true") WriteNode(*settings, name, *definition, user);

    if (IView* current = activeView_.Get()) settings->SetString("cur_view", current->GetName(), user);

    // The inventory: one child per item, written by the inventory panel's content.
    TXmlNode panel("PANEL");
    if (questPanel_ != nullptr && questPanel_->GetContent() != nullptr) questPanel_->GetContent()->Save(panel);
    WriteNode(*settings, "panel", panel, user);

    TXmlNode messages("MESSAGES");
    // Written in list order, which RestoreMessages and CreateView keep when they run the texts.
    for (const auto& [view, text] : messages_) {
        TXmlNode* message = messages.AddChild("MSG");
        message->SetAttribute("view", view);
        message->SetContent(text);
    }
    WriteNode(*settings, "messages", messages, user);

    TXmlNode activates("ACTIVATES");
    for (const std::string& view : activations_) activates.AddChild("VIEW")->SetAttribute("name", view);
    WriteNode(*settings, "activates", activates, user);

    TXmlNode events("EVENT_MANAGER");
    events_->Save(events);
    WriteNode(*settings, "events", events, user);

    if (hud_ != nullptr) hud_->Save();
    if (CMusicPlayer* music = GetMusicPlayer()) music->SaveState();
    lock_.Leave();
    settings->Unlock();
}

void CQuest::RestoreMessages(const std::string& user) {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return;
    TXmlNode root;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> storage(nullptr, &std::free);
    if (!ReadNode(*settings, "messages", user, root, storage)) return;
    std::vector<std::pair<std::string, std::string>> saved;
    TXmlNode* message = nullptr;
    while (root.NextChild(message))
        if (message->IsName("MSG")) saved.emplace_back(message->GetAttribute("view"), message->GetContent());
    // Read first and run afterwards: a message's text may queue messages of its own.
    for (auto& [view, text] : saved) {
        // A message for a loaded view runs at once; the others go back into the queue, where
        // CreateView picks them up when their view is made.
        if (FindView(view) != nullptr) CreateScript(text);
        else messages_.emplace_back(view, text);
    }
}

void CQuest::RestoreActivationsAndEvents(const std::string& user) {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return;
    {
        // The inner block ends this tree and its buffer before the events are read into a second
        // pair.
        TXmlNode root;
        std::unique_ptr<std::uint8_t, decltype(&std::free)> storage(nullptr, &std::free);
        if (ReadNode(*settings, "activates", user, root, storage)) {
            TXmlNode* view = nullptr;
            while (root.NextChild(view))
                if (view->IsName("VIEW")) activations_.push_back(view->GetAttribute("name"));
        }
    }
    TXmlNode root;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> storage(nullptr, &std::free);
    if (ReadNode(*settings, "events", user, root, storage)) events_->Load(root);
}

void CQuest::RestoreInventoryItem(TXmlNode& element, bool searchIcon) {
    ICollectPanel* content = questPanel_ != nullptr ? questPanel_->GetContent() : nullptr;
    if (content == nullptr) return;
    const std::string id = element.GetAttribute("id");
    // The id is needed below to find the item among the scratch view's entities.
    if (id.empty()) return;
    // The item is loaded as a view loads its entities, then leaves the scratch view.
    CView scratch(this, iconsAtlas_);
    scratch.Load(element);
    CBaseEntity* found = nullptr;
    for (const auto& entity : scratch.GetEntities()) {
        if (entity->GetName() == id) {
            found = entity.get();
            break;
        }
    }
    // An element that makes no entity of that id is skipped.
    if (found == nullptr) return;
    std::unique_ptr<CBaseEntity> item = scratch.RemoveEntityOrHand(found);
    if (item == nullptr) return;
    // The scratch view ends with this function, so the entity must not keep pointing to it.
    if (auto* entity = DynamicCast<CEntity>(item.get())) entity->SetView(nullptr);
    auto* visual = DynamicCast<CVisual>(item->GetVisual());
    if (searchIcon && visual != nullptr && visual->GetEntityTexture() == nullptr) {
        visual->CreateEntitySprite();
        const std::string name = item->GetName();
        // For "lamp" the order is lamp, lamp_ico, the same cut to 31 characters, lamp_i, and last
        // the defModel value. The cut matters from 28 characters on: a name of 30 keeps only the
        // "_" of its suffix.
        const std::string candidates[] = {name, name + "_ico", (name + "_ico").substr(0, 31), name + "_i",
                                          item->GetValue("defModel")};
        TAtlasItem* icon = nullptr;
        std::string last;
        for (const std::string& candidate : candidates) {
            last = candidate;
            if (iconsAtlas_ != nullptr && (icon = iconsAtlas_->FindItem(candidate)) != nullptr) break;
        }
        // When no candidate is found, icon is null and last holds the defModel value, so the
        // texture is set by that name alone.
        visual->SetTexture(icon, "icon!" + last, "entity");
    }
    // The place owns the item once it is in; an item the strip refuses is dropped.
    content->Add(item.get());
    static_cast<void>(content->PutBack(std::move(item)));
}

void CQuest::RestorePanel(const std::string& user) {
    TSettings* settings = GetSettings();
    if (settings == nullptr || questPanel_ == nullptr) return;
    TXmlNode root;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> storage(nullptr, &std::free);
    if (!ReadNode(*settings, "panel", user, root, storage)) return;
    TXmlNode* child = nullptr;
    while (root.NextChild(child)) {
        if (child->GetAttribute("id") == "1") continue;
        RestoreInventoryItem(*child, true);
    }
}

// Builds an ENTITY element for each word and sends it down the same path as a saved item.
void CQuest::AddCommandLineItems(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word.empty()) continue;
        TXmlNode element("ENTITY");
        element.SetAttribute("id", word);
        std::string model = "icon!09_toyStoreS_state_fruadkey_sta";
        // For "key" the model is "icon!key" if the atlas has a layer key, else "icon!key_c" if it
        // has key_c, else the fixed model above.
        if (iconsAtlas_ != nullptr && iconsAtlas_->FindLayer(word) != nullptr) model = "icon!" + word;
        else if (iconsAtlas_ != nullptr && iconsAtlas_->FindLayer(word + "_c") != nullptr) model = "icon!" + word + "_c";
        element.SetAttribute("defModel", model);
        element.Finalize();
        // No icon search, as the model was already chosen here.
        RestoreInventoryItem(element, false);
    }
}
