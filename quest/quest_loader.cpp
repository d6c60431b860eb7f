// Loading a location: the quest files, the view factory, the loaded view set and the current
// view.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "foundation/error_log.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/music_player.h"
#include "media/picture_decoder.h"
#include "media/resource_manager.h"
#include "minigames/circles_game.h"
#include "minigames/labyrinth_game.h"
#include "minigames/laser_game.h"
#include "minigames/mask_game.h"
#include "minigames/lamp_game.h"
#include "minigames/memory_game.h"
#include "minigames/pipe_game.h"
#include "minigames/rings_game.h"
#include "minigames/route_game.h"
#include "minigames/script_mini_game.h"
#include "minigames/sequence_game.h"
#include "minigames/spider_game.h"
#include "minigames/stone_game.h"
#include "minigames/skull_game.h"
#include "minigames/warrior_game.h"
#include "quest/command_line.h"
#include "quest/hog_view.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "screens/hidden_panel.h"
#include "screens/menu.h"
#include "screens/quest_panel.h"
#include "ui/window_manager.h"

namespace {

// ReadQuestParts tries quest.xml, then quest2.xml up to quest10.xml, so a quest11.xml would not be
// read.
constexpr int kMaxQuestParts = 10;
const char* const kScenesFolder = "assets/images/scenes/";

// IsViewTag checks this list both when ReadQuestParts collects definitions and when MakeView
// builds a view. A new kind of view therefore needs its tag here as well as a branch or a table
// row in MakeView; with only one of the two, no view is made.
const char* const kViewTags[] = {"VIEW",          "MINI",           "LASERGAMEVIEW", "TRUBAGAMEVIEW", "GLOBEGAMEVIEW",
                                 "STONEGAMEVIEW", "CRYSTALGAMEVIEW", "KNIFEGAMEVIEW", "DRAGONGAMEVIEW", "MASKGAMEVIEW",
                                 "SPIDERGAMEVIEW", "SKULLGAMEVIEW",  "WARGAMEVIEW",   "BALLGAMEVIEW",  "LAMPGAMEVIEW",
                                 "AQUAGAMEVIEW",  "HOG",            "HOGCHILD"};

// One line in the error log the first time a view name from data finds no definition.
void ReportUnknownView(const std::string& name, const std::string& namedBy) {
    LogErrorOnce("The view " + QuoteLoggedName(name) + " named " + namedBy + " is defined by no quest file");
}

bool IsViewTag(const TXmlNode& element) {
    return std::any_of(std::begin(kViewTags), std::end(kViewTags), [&element](const char* tag) { return element.IsName(tag); });
}

std::string CurrentUser() {
    TSettings* settings = GetSettings();
    return settings != nullptr ? settings->GetCurrentUser() : "default";
}

// The command line split at each space; a leading space gives an empty first word.
std::vector<std::string> CommandWords() {
    std::vector<std::string> words;
    const std::string line = GetGameCommandLine();
    // No words at all, rather than one empty word: ReadDefaultView turns to loc.xml only when this
    // list is empty.
    if (line.empty()) return words;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = line.find(' ', start);
        // Two spaces in a row give an empty word between them, so "attic  key" becomes "attic", ""
        // and "key". AddCommandLineItems skips such empty words.
        words.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return words;
}

// Gives the construction of each game class the same signature, so that the table in MakeView can
// hold plain function pointers.
template <class TGame>
std::unique_ptr<IView> MakeMiniGame(TXmlNode& definition, CQuest* quest, TAtlas* atlas) {
    return std::make_unique<TGame>(definition, quest, atlas);
}

}  // namespace

std::string CQuest::ReadDefaultView() const {
    std::vector<std::string> words = CommandWords();
    // The first command line word takes the place of loc.xml, which is then not read. This also
    // holds for the empty first word that a leading space gives.
    if (!words.empty()) return words.front();
    const std::string file = std::string(kScenesFolder) + "loc.xml";
    TXmlNode loc;
    if (!loc.Load(file)) LogErrorOnce("The location file " + file + " cannot be read; the quest opens its first view");
    std::string view;
    bool named = false, any = false;
    TXmlNode* element = nullptr;
    while (loc.NextChild(element)) {
        any = true;
        // The last element that carries the attribute counts, also with an empty value.
        std::string name, value;
        element->ResetAttributes();
        while (element->NextAttribute(name, value))
            if (name == "loc") {
                view = value;
                named = true;
            }
    }
    // An empty loc attribute still counts as named, so it gives an empty view name without this
    // message. A document without elements is not reported here either.
    if (!named && any)
        LogErrorOnce("The location file " + file + " names no start view (no attribute \"loc\"); the quest opens its first view");
    return view;
}

// Fills definitions_ and deletedViews_. For each view name the player's saved value takes
// precedence over the element in the quest file, and the size of that value tells a deletion mark
// from a saved definition.
void CQuest::ReadQuestParts(const std::string& user) {
    TSettings* settings = GetSettings();
    // Part 2 of the quest "start" is assets/images/scenes/quest2.xml; for a quest of another name
    // it is plain quest2.xml.
    const std::string folder = questName_ == "start" ? kScenesFolder : "";
    for (int part = 1; part <= kMaxQuestParts; ++part) {
        const std::string file = folder + "quest" + (part == 1 ? std::string() : std::to_string(part)) + ".xml";
        TXmlNode document;
        // Only the first part must exist; the reading ends at the first later part that is missing.
        if (!document.Load(file) && part == 1)
            LogErrorOnce("The quest file " + file + " cannot be read; the location has no views");
        bool any = false;
        TXmlNode* top = nullptr;
        while (document.NextChild(top)) {
            any = true;
            TXmlNode* element = nullptr;
            while (top->NextChild(element)) {
                if (element->IsName("SCRIPT")) {
                    SetScriptText(element->GetContent());
                    continue;
                }
                if (!IsViewTag(*element)) continue;
                const std::string name = element->GetAttribute("name");
                if (definitions_.count(name) != 0) continue;  // the first definition of a name wins
                // The view name itself is the profile key, the same one under which SaveState
                // writes the definition.
                const SBinary* saved = settings != nullptr ? settings->GetBinary(name, user) : nullptr;
                auto definition = std::make_unique<TXmlNode>();
                // One byte is the deletion mark that FoldViewIntoDefinition writes; the size alone
                // decides and the byte is not looked at. The view gets no definition, and its
                // entry in deletedViews_ keeps later lookups of the name from being reported as
                // unknown.
                if (saved != nullptr && saved->GetSize() == 1) {
                    deletedViews_.insert(name);
                    continue;
                }
                // An empty saved value also leaves the view out, but without an entry in
                // deletedViews_.
                if (saved != nullptr && saved->GetSize() == 0) continue;
                if (saved != nullptr) {
                    // A saved definition; one that does not parse as a view element counts as not saved.
                    std::uint8_t* bytes = static_cast<std::uint8_t*>(std::malloc(saved->GetSize()));
                    if (bytes != nullptr) {
                        std::copy(saved->GetData(), saved->GetData() + saved->GetSize(), bytes);
                        TXmlNode stored;
                        stored.Attach(bytes, saved->GetSize());
                        // The stored tree reads from bytes, which are freed right below, so the
                        // definition takes a copy instead of the tree itself.
                        if (stored.HasRecord() && IsViewTag(stored)) CopyXmlNode(*definition, stored);
                        std::free(bytes);
                    }
                }
                // Still without a record here means that nothing was saved, that the buffer could
                // not be allocated, or that the saved value is no view element. In each case the
                // quest file's element is used.
                if (!definition->HasRecord()) CopyXmlNode(*definition, *element);
                definitions_.emplace(name, std::move(definition));
            }
        }
        // A part without any top element ends the reading: after an empty quest3.xml, quest4.xml
        // is not tried.
        if (!any) break;
    }
}

void CQuest::ReadHintPoints() {
    const std::string file = std::string(kScenesFolder) + "hint.xml";
    TXmlNode document;
    if (!document.Load(file)) LogErrorOnce("The hint file " + file + " cannot be read; hints show no places");
    // Stores the centre of the element's rectangle under its texture name without the first
    // character. With tex "#key", x 100, y 40, w 51 and h 20 the entry is "key" at (125, 50), as
    // the halves are taken in whole numbers.
    const auto add = [this](const TXmlNode& element) {
        const std::string texture = element.GetAttribute("tex");
        // Has to come before substr(1) below, which throws on an empty string.
        if (texture.empty()) return;
        const int x = StringToInt(element.GetAttribute("x"));
        const int y = StringToInt(element.GetAttribute("y"));
        const int w = StringToInt(element.GetAttribute("w"));
        const int h = StringToInt(element.GetAttribute("h"));
        hintPoints_.emplace(texture.substr(1), TVec2(static_cast<float>(x + w / 2), static_cast<float>(y + h / 2)));
    };
    // The LAYER elements stand at the top of the file, or under one root element.
    TXmlNode* element = nullptr;
    while (document.NextChild(element)) {
        if (element->IsName("LAYER")) {
            add(*element);
            continue;
        }
        TXmlNode* layer = nullptr;
        while (element->NextChild(layer))
            if (layer->IsName("LAYER")) add(*layer);
    }
}

// The steps depend on each other: the start view is looked up among the definitions that
// ReadQuestParts fills, RestoreMessages asks which views are loaded, and the restored and command
// line items take their icons from iconsAtlas_.
void CQuest::Load(const std::string& name) {
    if (CMusicPlayer* music = GetMusicPlayer()) music->LoadState();
    questName_ = name;
    const std::string defaultView = ReadDefaultView();
    TScopedValue<unsigned char> loading(QuestLoadingFlag, 1);
    activeView_.Reset();
    iconsAtlas_ = ::GetAtlas(kIconsFolder);
    const std::string user = CurrentUser();
    ReadQuestParts(user);

    TSettings* settings = GetSettings();
    std::string start;
    if (settings != nullptr) {
        // A forced view counts for one load. It is cleared as soon as it is read, so the next load
        // goes back to cur_view.
        start = settings->GetString("cur_view_force", "", user);
        if (!start.empty()) settings->SetString("cur_view_force", "", user);
        else start = settings->GetString("cur_view", "", user);
    }
    // The saved view outranks the one from the command line or loc.xml. With "attic" saved and
    // "hall" as default, attic opens while it has a definition, otherwise hall.
    if (start.empty()) start = defaultView;
    if (!defaultView.empty() && definitions_.count(defaultView) == 0 && deletedViews_.count(defaultView) == 0)
        ReportUnknownView(defaultView, CommandWords().empty() ? "by " + std::string(kScenesFolder) + "loc.xml"
                                                              : "by the command line");
    // A saved start view that has no definition (deleted while it was current): the document's
    // or the command line's start view, else the first definition.
    if (definitions_.count(start) == 0) start = defaultView;
    // With no definitions at all, start keeps a name that ChangeViewSet does not find, and the
    // load goes on without views.
    if (definitions_.count(start) == 0 && !definitions_.empty()) start = definitions_.begin()->first;
    LoadViewWithLinks(start);

    RestoreMessages(user);
    // Used when nothing so far has set a current view. ViewSetOf lists the requested view first,
    // so the front of a freshly loaded set is normally the start view.
    if (activeView_.Get() == nullptr && !views_.empty()) SetCurrentView(views_.front().get());
    if (CMusicPlayer* music = GetMusicPlayer())
        music->PlayMusic(settings != nullptr ? settings->GetString("cur_music", "main", user) : "main");
    RestorePanel(user);
    std::vector<std::string> items = CommandWords();
    // The first word was the start view for ReadDefaultView; the rest are item ids. "attic key
    // lamp" leaves "key" and "lamp".
    if (!items.empty()) items.erase(items.begin());
    AddCommandLineItems(items);
    RestoreActivationsAndEvents(user);
    if (TWindow* panel = GetPanel()) panel->BringToFront();
    events_->Drain(0);
    ReadHintPoints();
}

std::unique_ptr<IView> CQuest::MakeView(TXmlNode& definition, TAtlas* atlas) {
    if (!IsViewTag(definition)) return nullptr;
    if (definition.IsName("VIEW")) return std::make_unique<CView>(definition, this, atlas);
    if (definition.IsName("HOG")) return std::make_unique<CHogView>(definition, this, atlas);
    if (definition.IsName("HOGCHILD")) return std::make_unique<CHogChildView>(definition, this, atlas);
    // The mini-games: each game's tag and its class, in this one table.
    using TMiniGameMaker = std::unique_ptr<IView> (*)(TXmlNode&, CQuest*, TAtlas*);
    static const std::pair<const char*, TMiniGameMaker> kMiniGames[] = {
        {"MINI", &MakeMiniGame<CMiniSimple>},
        {"AQUAGAMEVIEW", &MakeMiniGame<CAquaGameView>},
        {"TRUBAGAMEVIEW", &MakeMiniGame<CPipeGameView>},
        {"CRYSTALGAMEVIEW", &MakeMiniGame<CCrystalGameView>},
        {"DRAGONGAMEVIEW", &MakeMiniGame<CDragonGameView>},
        {"GLOBEGAMEVIEW", &MakeMiniGame<CGlobeGameView>},
        {"KNIFEGAMEVIEW", &MakeMiniGame<CKnifeGameView>},
        {"LAMPGAMEVIEW", &MakeMiniGame<CLampGameView>},
        {"BALLGAMEVIEW", &MakeMiniGame<CBallGameView>},
        {"LASERGAMEVIEW", &MakeMiniGame<CLaserGameView>},
        {"SPIDERGAMEVIEW", &MakeMiniGame<CSpiderGameView>},
        {"STONEGAMEVIEW", &MakeMiniGame<CStoneGameView>},
        {"MASKGAMEVIEW", &MakeMiniGame<CMaskGameView>},
        {"SKULLGAMEVIEW", &MakeMiniGame<CSkullGameView>},
        {"WARGAMEVIEW", &MakeMiniGame<CWarriorGameView>},
    };
    for (const auto& [tag, make] : kMiniGames)
        if (definition.IsName(tag)) return make(definition, this, atlas);
    // Reached only by a tag that stands in kViewTags but has neither a branch nor a table row
    // above.
    return nullptr;
}

// Stores the atlas under the view's name, where CreateView looks it up right afterwards.
void CQuest::LoadViewAtlas(TXmlNode& definition) {
    const std::string name = definition.GetAttribute("name");
    const std::string folder = ViewAtlasFolder(name);
    if (folder.empty()) return;
    auto atlas = std::make_unique<TAtlas>();
    atlas->SetAssetMap(::GetAssetMap());
    const std::uint32_t started = GetTimeMs();
    atlas->Load(folder);
    if (TSettings* settings = GetSettings()) settings->WriteLog(std::to_string(GetTimeMs() - started));
    // Replaces an atlas already held under this name, so no view may still be drawing from the
    // former one. ChangeViewSet keeps to this by creating a view only when FindView does not find
    // it.
    atlases_[name] = std::move(atlas);
}

// Shared by LoadViewAtlas and DecodeViewSetAhead, so that the pictures decoded ahead come from the
// folder that the later load reads.
std::string CQuest::ViewAtlasFolder(const std::string& name) {
    // A view name becomes a folder name: one that would leave the game folder gets no atlas.
    return MapFilePath(name == "menu" ? "assets/images/menu/" : kScenesFolder, name + "/");
}

// Builds one view from its definition, adds it to the loaded set and then delivers what was
// waiting for it: first the queued messages, then a pending activation.
void CQuest::CreateView(TXmlNode& definition) {
    const std::string name = definition.GetAttribute("name");
    // The filter is meant for the construction only. The definition stays in definitions_ after
    // this call, so the filter is taken off again once the view is built.
    definition.SetChildFilter("MINI", &saveCallBack_);
    LoadViewAtlas(definition);
    // The view gets a plain pointer to the atlas that atlases_ owns. The atlas must therefore be
    // loaded before the view is made and released after it, as UnloadView does.
    std::unique_ptr<IView> view = MakeView(definition, FindAtlas(name));
    definition.SetChildFilter("", nullptr);
    SetReadingMiniBlock(false);
    // The view joins the list before its messages run, so that their scripts already find it
    // loaded.
    if (view != nullptr) views_.push_back(std::move(view));
    constructing_.Reset();

    // The messages that waited for this view, in list order. Taken out before any runs: a
    // message may queue new ones.
    std::vector<std::string> due;
    for (auto it = messages_.begin(); it != messages_.end();) {
        if (it->first == name) {
            due.push_back(it->second);
            it = messages_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& text : due) CreateScript(text);
    ApplyPendingActivation(name);
}

void CQuest::UnloadView(IView* view) {
    // The current view is detached first; otherwise the quest would keep a deleted window as its
    // child and as its active view.
    if (view == activeView_.Get()) {
        RemoveChild(view);
        activeView_.Reset();
    }
    // A copy, because the name is still needed for the atlas after the view is gone.
    const std::string name = view->GetName();
    const auto owned = std::find_if(views_.begin(), views_.end(), [view](const auto& v) { return v.get() == view; });
    if (owned != views_.end()) {
        // A view framed by a fader or a switcher leaves it as it is deleted.
        owned->reset();
        // The slot was emptied just above and is removed only now, so deleting a view must not
        // itself add or remove entries in views_, or this iterator would no longer be valid.
        views_.erase(owned);
    }
    // The atlas goes after the view, which draws from it until then.
    atlases_.erase(name);
}

// Views that are in both the old and the new set stay loaded as they are, the others are unloaded,
// and the missing ones are created. Without fold, a full save first stores the state of all loaded
// views; with fold, only the views that leave are written back into their definitions.
void CQuest::ChangeViewSet(const std::string& name, bool fold) {
    const auto definition = definitions_.find(name);
    // A name without a definition keeps the loaded set as it is.
    if (definition == definitions_.end()) {
        if (!name.empty() && deletedViews_.count(name) == 0) ReportUnknownView(name, "as a view to open");
        return;
    }
    // On the first load views_ is empty and nothing is saved. A save at that point would overwrite
    // the player's stored inventory and messages before Load has restored them.
    if (!fold && !views_.empty()) {
        SaveState();
        if (TSettings* settings = GetSettings()) settings->Save(true);
    }
    lock_.Enter();
    const std::uint32_t started = GetTimeMs();

    // The view and the views of its first LINKS element. The definition is looked up again:
    // the save above may have replaced it by its saved form.
    std::vector<std::string> wanted = ViewSetOf(name);

    // Collected first and unloaded afterwards, because UnloadView erases from the list that this
    // loop walks.
    std::vector<IView*> unload;
    for (const auto& view : views_) {
        const auto found = std::find(wanted.begin(), wanted.end(), view->GetName());
        if (found != wanted.end()) wanted.erase(found);
        else unload.push_back(view.get());
    }
    const std::string user = CurrentUser();
    for (IView* view : unload) {
        // Has to precede the unload, as the state is read from the living view. A view whose
        // definition is already gone is not folded, since that would bring the definition back.
        if (fold && definitions_.count(view->GetName()) != 0) FoldViewIntoDefinition(*view, false, user);
        UnloadView(view);
    }
    for (const std::string& left : wanted) {
        const auto found = definitions_.find(left);
        if (found == definitions_.end() && deletedViews_.count(left) == 0)
            ReportUnknownView(left, "in the LINKS of " + QuoteLoggedName(name));
        // A name can be left over although its view is loaded: if the links name "hall" twice, the
        // loop above strikes out only one of them. FindView keeps the second from making a
        // duplicate.
        if (found != definitions_.end() && found->second != nullptr && FindView(left) == nullptr)
            CreateView(*found->second);
    }
    // Indexed: a script may change the set while it runs.
    for (std::size_t i = 0; i < views_.size(); ++i) views_[i]->CheckFinished();
    // A second pass, so that the first OnLoad runs only after the whole set has been created and
    // checked.
    for (std::size_t i = 0; i < views_.size(); ++i) views_[i]->RunScript("OnLoad", "", "");

    if (TSettings* settings = GetSettings()) settings->WriteLog("LOADING=" + std::to_string(GetTimeMs() - started));
    if (TResourceManager* resources = TResourceManager::Get()) {
        resources->ClearKeptTextures();
        // Pictures decoded ahead that this change did not load are not kept.
        resources->GetPictureDecoder()->DropUntaken();
    }
    OnViewLoaded(FindAtlas(name));
    lock_.Leave();
}

// The requested name always comes first, even when it has no definition; the linked names follow
// in document order and may repeat.
std::vector<std::string> CQuest::ViewSetOf(const std::string& name) {
    std::vector<std::string> wanted{name};
    if (TXmlNode* node = FindDefinition(name)) {
        TXmlNode* child = nullptr;
        while (node->NextChild(child)) {
            if (!child->IsName("LINKS")) continue;
            TXmlNode* link = nullptr;
            while (child->NextChild(link))
                if (link->IsName("VIEW") || link->IsName("HOGCHILD")) wanted.push_back(link->GetAttribute("name"));
            // The walk stops before its end, so the child is released by hand. The node stays in
            // definitions_ and is walked again by later calls.
            node->ReleaseChild();
            break;
        }
    }
    return wanted;
}

// Loads no view. It only starts the picture decoding for views of the set that are defined and not
// yet loaded; ChangeViewSet later drops what its load did not take.
void CQuest::DecodeViewSetAhead(const std::string& name) {
    if (definitions_.count(name) == 0) return;
    for (const std::string& view : ViewSetOf(name)) {
        if (FindView(view) != nullptr || definitions_.count(view) == 0) continue;
        const std::string folder = ViewAtlasFolder(view);
        if (!folder.empty()) DecodeAtlasAhead(folder);
    }
}

void CQuest::LoadViewWithLinks(const std::string& name) { ChangeViewSet(name, false); }

void CQuest::ReloadViewWithLinks(const std::string& name) { ChangeViewSet(name, true); }

void CQuest::SetCurrentView(IView* view) {
    TWindow* panel = GetPanel();
    // The panel is taken off first and attached again at the end, so that it comes after the new
    // view and lies in front of it.
    if (panel != nullptr) RemoveChild(panel);
    // Only the current view is a child window of the quest.
    if (IView* former = activeView_.Get(); former != nullptr && former != view && former->GetParent() == this)
        RemoveChild(former);
    activeView_.Reset(view);
    if (view != nullptr) {
        const std::string name = view->GetName();
        const std::string user = CurrentUser();
        TSettings* settings = GetSettings();
        if (settings != nullptr) settings->SetString("cur_view", name, user);
        if (CMusicPlayer* music = GetMusicPlayer()) {
            const bool fromMenu = DynamicCast<Menu>(GetTopOpenWindow()) != nullptr;
            // If the music is silent and no menu is on top, the whole block is skipped, so that
            // opening a view does not end the silence.
            if (fromMenu || !music->IsSilent()) {
                if (fromMenu || DynamicCast<Menu>(this) != nullptr) music->SetSilent(true);
                // The view "attic" plays "attic_back" and "attic_events".
                music->PlayBack(name + "_back");
                music->PlayEvents(name + "_events");
                music->PlayMusic(settings != nullptr ? settings->GetString("cur_music", "main", user) : "main");
                music->SetSilent(false);
                music->RestartLine();
            }
        }
        // OnOpen runs while the view is already the active one but not yet attached to the quest.
        view->OnOpen();
        AttachChild(view);
    }
    // The current panel follows the view kind: the hidden-object panel for a hidden-object view
    // (a hidden-object close-up is not one), the inventory panel for every other view.
    if (questPanel_ != nullptr) currentPanel_ = questPanel_.get();
    if (hiddenPanel_ != nullptr && DynamicCast<CHogView>(view) != nullptr) currentPanel_ = hiddenPanel_.get();
    if (view != nullptr) {
        if (CMiniGame* game = PlayableMiniGame(view)) game->ShowHint();
        // Separate from cur_view above: this key is kept under "default" whoever is playing, and
        // Load does not read it.
        if (TSettings* settings = GetSettings()) settings->SetString("curView", view->GetName(), "default");
    }
    // Asked for again, because the panel may have changed with the view kind since the start of
    // the method.
    panel = GetPanel();
    if (panel != nullptr) {
        AttachChild(panel);
        panel->BringToFront();
        panel->Update(0.0f);
    }
}

// The pointer is good only until the entry is replaced or erased, and FoldViewIntoDefinition does
// both. Look the name up again after a save.
TXmlNode* CQuest::FindDefinition(const std::string& name) const {
    const auto found = definitions_.find(name);
    return found != definitions_.end() ? found->second.get() : nullptr;
}
