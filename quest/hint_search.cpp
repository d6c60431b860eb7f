/*
 * Looks for something the player can do next and points a hint at it. RequestHint first tries
 * moves in the searched view (skipping a mini-game, placing the held item, a pick or an apply),
 * then builds a tree of the views reachable from there and walks it for a branch with work in it.
 * The tree answers with the first step from the root, so a distant goal is reached over several
 * requests. Views that are not loaded are judged from their XML attributes and links, loaded ones
 * by running their entities' scripts, which is why the search happens inside a dry run. The
 * pending activations count as work throughout, and autoHint_ decides which effects, speech and
 * panels may appear.
 */
#include "quest/hint_search.h"

#include <algorithm>
#include <set>

#include "animation/anim_function.h"
#include "foundation/xml_node.h"
#include "minigames/mini_game.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/base_entity.h"
#include "scene/hint_effects.h"
#include "scene/hog_effects.h"
#include "scene/mini_game_effects.h"
#include "scene/tutorial.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"
#include "screens/quest_hud.h"

namespace {

// What the rules read of one child of a definition's LINKS blocks.
struct SLink {
    std::string tag;  // PATH, VIEW or APPLY
    // For PATH and VIEW links, the view the link leads to.
    std::string name;
    // The entity whose script opens the view of a PATH link; it becomes the name of the tree node.
    std::string source;
    // Compared as text: a link counts as open on the exact value "true".
    std::string active;
    // For APPLY links, the item that can be used.
    std::string id;
    // For APPLY links, what the item is used on; it may be empty, which changes just the wording
    // of the reason.
    std::string obj;
};

// Every child of every LINKS child, in document order. Read to the end before anything else
// looks at the definition, so a rule that reaches the same definition again while it works
// never disturbs an iteration in progress.
std::vector<SLink> ReadLinks(TXmlNode* definition) {
    std::vector<SLink> links;
    if (definition == nullptr) return links;
    std::vector<TXmlNode*> blocks;
    TXmlNode* child = nullptr;
    // The cached child node is reused, so the LINKS blocks are read one by one as they come.
    while (definition->NextChild(child)) {
        if (!child->IsName("LINKS")) continue;
        TXmlNode* link = nullptr;
        while (child->NextChild(link)) {
            SLink entry;
            entry.tag = link->GetName();
            entry.name = link->GetAttribute("name");
            entry.source = link->GetAttribute("source");
            entry.active = link->GetAttribute("active");
            entry.id = link->GetAttribute("id");
            entry.obj = link->GetAttribute("obj");
            links.push_back(std::move(entry));
        }
    }
    return links;
}

// A positive answer. A default-constructed SHintAnswer is the negative one, so the rules can
// return {} for no and test a result directly in an if.
SHintAnswer Because(const std::string& subject, const std::string& reason) { return SHintAnswer{true, subject, reason}; }

// Mini-games are recognised by exclusion: a definition or view whose tag is not listed here is
// treated as one, so a new kind of ordinary view has to be added.
bool IsPlainViewTag(const std::string& tag) { return tag == "VIEW" || tag == "HOG" || tag == "HOGCHILD"; }

// The views whose rules are being answered right now: a close-up whose scripts open another
// close-up that leads back would otherwise ask the same question for ever.
std::set<std::string>& ViewsInQuestion() {
    // One set serves three questions. The callers prefix the view name with "work:", "item:" or
    // "node:", so asking whether a view accepts an item is not cut short because its work is being
    // asked about further up.
    static std::set<std::string> views;
    return views;
}

// Marks a question as open for the length of a scope. Only the guard that inserted the name erases
// it, so a refused inner guard leaves the mark of the outer one in place.
class QuestionGuard {
public:
    explicit QuestionGuard(const std::string& view) : view_(view) { entered_ = ViewsInQuestion().insert(view).second; }
    ~QuestionGuard() {
        if (entered_) ViewsInQuestion().erase(view_);
    }
    // False when the same view is already being asked about further up.
    bool Entered() const { return entered_; }

private:
    std::string view_;
    bool entered_;
};

SHintAnswer HasWork(CQuest* quest, TXmlNode* definition);
SHintAnswer AcceptsItem(CQuest* quest, TXmlNode* definition, const std::string& item);

// The answer of a definition whose "pickable" is "true". A saved pick object that holds "view"
// is a whole explanation already (a subject followed by its reason): it becomes the subject.
SHintAnswer PickableAnswer(const std::string& name, const std::string& object) {
    // For the view "attic", an empty object gives "pickable flag predef", and the object "lamp"
    // gives the subject "view attic:" with the reason "object lamp pick=true".
    if (object.empty()) return Because("view " + name + ":", "pickable flag predef");
    if (object.find("view") != std::string::npos) return Because(object, "");
    return Because("view " + name + ":", "object " + object + " pick=true");
}

// Whether the definition is switched off: "active" is "false" and no activation is pending.
bool IsSwitchedOff(CQuest* quest, TXmlNode* definition, const std::string& name) {
    // A pending activation outweighs the stored attribute, so a view about to be switched on is
    // already searched.
    return !quest->IsActivationPending(name) && definition->GetAttribute("active") == "false";
}

// Tests the definition's own state first and follows links last. Only VIEW links to definitions of
// type "child" are followed; other scenes are left to the tree, which reaches them through PATH
// links and arrows.
SHintAnswer HasWork(CQuest* quest, TXmlNode* definition) {
    if (definition == nullptr || quest == nullptr) return {};
    const std::string name = definition->GetAttribute("name");
    // Comes first, so a switched-off view also hides the close-ups linked from it.
    if (IsSwitchedOff(quest, definition, name)) return {};
    if (IsMiniDefinitionPlayable(quest, definition)) return Because("minigame " + name + ":", "IsInit");
    if (definition->GetName() == "HOG") return Because("hog " + name + ":", "IsActive");
    // Still needed after the mini-game test: a mini-game with active "false" and a pending
    // activation passes the switched-off test, is refused as playable, and gets its answer here.
    if (quest->IsActivationPending(name)) return Because("view " + name + ":", "active flag");
    if (definition->GetAttribute("pickable") == "true")
        return PickableAnswer(name, definition->GetAttribute("pickable_obj"));
    QuestionGuard guard("work:" + name);
    // If A links to B and B back to A, the second visit to A answers no and B goes on with its
    // remaining links.
    if (!guard.Entered()) return {};
    for (const SLink& link : ReadLinks(definition)) {
        if (link.tag != "VIEW") continue;
        TXmlNode* linked = quest->GetDefinition(link.name);
        if (linked == nullptr || linked->GetAttribute("type") != "child") continue;
        if (SHintAnswer work = HasWork(quest, linked)) return work;
    }
    return {};
}

// Looks for an open APPLY link for the item in the definition itself, then in its linked
// close-ups, so the nearest place is the one reported.
SHintAnswer AcceptsItem(CQuest* quest, TXmlNode* definition, const std::string& item) {
    if (definition == nullptr || quest == nullptr) return {};
    const std::string name = definition->GetAttribute("name");
    if (IsSwitchedOff(quest, definition, name)) return {};
    // A playable mini-game answers yes whatever the item is.
    if (IsMiniDefinitionPlayable(quest, definition)) return Because("minigame " + name + ":", "IsInit");
    QuestionGuard guard("item:" + name);
    if (!guard.Entered()) return {};
    const std::vector<SLink> links = ReadLinks(definition);
    for (const SLink& link : links) {
        // For the item "key" in the view "attic", a link with id "key", active "true" and obj
        // "chest" gives "view attic:" and "apply key on chest".
        if (link.tag != "APPLY" || link.id != item || link.active != "true") continue;
        if (!link.obj.empty()) return Because("view " + name + ":", "apply " + item + " on " + link.obj);
        return Because("view " + name + ":", "apply " + item + " links predef active=true");
    }
    for (const SLink& link : links) {
        if (link.tag != "VIEW") continue;
        TXmlNode* linked = quest->GetDefinition(link.name);
        if (linked == nullptr || linked->GetAttribute("type") != "child") continue;
        if (SHintAnswer accepts = AcceptsItem(quest, linked, item)) return accepts;
    }
    return {};
}

// The view the hint searches: the open close-up, else the scene.
IView* SearchedView(const CQuest& quest) {
    IView* view = quest.GetCurrentView();
    return view != nullptr ? view : quest.GetActiveView();
}

IPanel* AsPanel(TWindow* window) { return DynamicCast<IPanel>(window); }

}  // namespace

// ---- The rules ----------------------------------------------------------------------------------

bool IsMiniDefinitionPlayable(CQuest* quest, TXmlNode* definition) {
    if (definition == nullptr || quest == nullptr) return false;
    if (IsPlainViewTag(definition->GetName())) return false;
    if (definition->GetAttribute("active") == "false") return false;
    // Only the exact text "false" means not initialised, and only "true" means done, so other
    // values read as a game that is ready and unfinished. With is_init "false" the game is
    // playable only while its activation is pending.
    const bool init = definition->GetAttribute("is_init") != "false";
    const bool done = definition->GetAttribute("is_done") == "true";
    if (!init && !quest->IsActivationPending(definition->GetAttribute("name"))) return false;
    return !done;
}

// The same test on a loaded view, using its live values. Pending activations are not consulted
// here.
bool IsMiniViewPlayable(const IView* view) {
    if (view == nullptr || IsPlainViewTag(view->GetKind())) return false;
    if (view->GetValue("active") == "false") return false;
    if (view->GetValue("is_init") == "false") return false;
    return view->GetValue("is_done") != "true";
}

SHintAnswer HintDefinitionHasWork(CQuest* quest, TXmlNode* definition) { return HasWork(quest, definition); }

SHintAnswer HintDefinitionAcceptsItem(CQuest* quest, TXmlNode* definition, const std::string& item) {
    return AcceptsItem(quest, definition, item);
}

// The cast drops the fraction, so NextInt(0, 2) gives 0 for draws from 0 up to 1 and 1 from there
// up to 2; hi itself needs a draw exactly on the upper bound.
int TRandom::NextInt(int lo, int hi) {
    return static_cast<int>(RandomFloat(static_cast<float>(lo), static_cast<float>(hi)));
}

// ---- The tree -----------------------------------------------------------------------------------

SHintSearchNode::SHintSearchNode(CQuest* owner, TXmlNode* node)
    : definition(node), name("root"), root(this), quest(owner) {}

// A node below the root. Its name is not the view's name but the way into it: the entity to click,
// or "arrow". Nodes keep a plain pointer to the root, so the root must not be moved or copied once
// it has children.
SHintSearchNode::SHintSearchNode(CQuest* owner, TXmlNode* node, const std::string& nodeName, SHintSearchNode* treeRoot)
    : definition(node), name(nodeName), root(treeRoot), quest(owner) {}

std::string SHintSearchNode::GetViewName() const {
    return definition != nullptr ? definition->GetAttribute("name") : std::string();
}

// Depth-first, this node included. Called on the root, it tells whether a view is already anywhere
// in the tree.
SHintSearchNode* SHintSearchNode::FindNode(const std::string& viewName) {
    if (definition != nullptr && GetViewName() == viewName) return this;
    for (auto& child : children)
        if (SHintSearchNode* found = child->FindNode(viewName)) return found;
    return nullptr;
}

// Grows the tree depth-first, with a view entering it once, under the first branch that reaches
// it. It runs entity scripts for loaded views, so the caller must have a dry run in force.
void SHintSearchNode::BuildChildren() {
    if (definition == nullptr || quest == nullptr) return;
    const std::string viewName = GetViewName();
    const bool loaded = quest->FindView(viewName) != nullptr;

    for (const SLink& link : ReadLinks(definition)) {
        if (link.tag != "PATH") continue;
        bool counts = false;
        if (loaded) {
            // In a loaded view the link's "active" attribute is ignored: the scripts of its source
            // entity decide. A source that cannot be found leaves the link closed.
            if (CBaseEntity* entity = quest->FindEntity(link.source)) {
                TSafePointer<CBaseEntity*> guard(entity);
                // A "pick" value of "false" skips the Pick script but not Apply, which is tried
                // whenever Pick gave nothing and the entity is still alive.
                bool accepts = entity->GetValue("pick") != "false" && entity->RunScript("Pick", "", "");
                if (!accepts && guard.Get() != nullptr) accepts = guard.Get()->RunScript("Apply", "", "");
                // Success alone is not enough: the last opened view must be the one this link
                // names, since the script may have done something else.
                counts = accepts && quest->GetLastOpenedView() == link.name;
            }
        } else {
            // Without live entities to ask, the saved link state decides, or a pending activation
            // of the target.
            counts = link.active == "true" || quest->IsActivationPending(link.name);
        }
        if (!counts) continue;
        TXmlNode* target = quest->GetDefinition(link.name);
        // Keeps loops out: a door back to a view already in the tree adds nothing. Of two links to
        // one view, the first usable one gives the entity to hint.
        if (target == nullptr || root->FindNode(link.name) != nullptr) continue;
        // The child must be attached before it builds its own children, because FindNode can only
        // see attached nodes; otherwise a path leading back to it would recurse without end.
        children.push_back(std::make_unique<SHintSearchNode>(quest, target, link.source, root));
        children.back()->BuildChildren();
    }

    // The arrow comes after the links, so Walk prefers an entity to it, and a view reachable both
    // ways is entered through the entity.
    const std::string arrow = definition->GetAttribute("arrow");
    if (arrow.empty()) return;
    TXmlNode* target = quest->GetDefinition(arrow);
    if (target == nullptr || root->FindNode(arrow) != nullptr) return;
    children.push_back(std::make_unique<SHintSearchNode>(quest, target, "arrow", root));
    children.back()->BuildChildren();
}

// Returns the name of a direct child, even when the work lies deeper: if "door" leads to a hall
// and "drawer" in the hall leads to the work, the root answers "door". The node itself is not
// judged, just what lies below it. An empty string means nothing was found.
std::string SHintSearchNode::Walk(const std::vector<std::string>& itemNames, SHintAnswer* why) {
    SHintAnswer unused;
    SHintAnswer& answer = why != nullptr ? *why : unused;
    for (auto& child : children) {
        const std::string viewName = child->GetViewName();
        if (quest->IsActivationPending(viewName)) {
            answer = Because("view " + viewName + ":", "active flag");
            return child->name;
        }
        if ((answer = HintDefinitionHasWork(quest, child->definition))) return child->name;
        for (const std::string& item : itemNames)
            if ((answer = HintDefinitionAcceptsItem(quest, child->definition, item))) return child->name;
        // The nested name serves only as a yes or no; the reason was already written to answer by
        // the nested call.
        if (!child->Walk(itemNames, &answer).empty()) return child->name;
    }
    // Clears the caller's reason as well, so nothing stale remains when a node has no children.
    answer = SHintAnswer();
    return std::string();
}

// ---- The quest's hint members ---------------------------------------------------------------------

bool CQuest::IsActivationPending(const std::string& view) const {
    return std::find(activations_.begin(), activations_.end(), view) != activations_.end();
}

void CQuest::AddHintedTarget(CBaseEntity* entity) {
    if (entity != nullptr) hintedTargets_.emplace_back(entity);
}

// Limits the automatic hint alone; a hint the player asks for may point at the same entity again.
bool CQuest::IsNotYetHinted(CBaseEntity* entity) const {
    if (!autoHint_) return true;
    // Entities that have died since they were hinted read as null and are passed over.
    for (const auto& target : hintedTargets_)
        if (target.Get() != nullptr && target.Get() == entity) return false;
    return true;
}

TVec2 CQuest::GetHintPoint(const std::string& name) const {
    if (name == "22_secret_room_minigame:hint_skull") {
        // The skull moves during its mini-game: the point is where its piece is now.
        const CBaseEntity* piece = FindEntity("ch00");
        const auto* visual = piece != nullptr ? DynamicCast<CVisual>(piece->GetVisual()) : nullptr;
        return visual != nullptr ? visual->GetPosition() : TVec2();
    }
    const auto found = hintPoints_.find(name);
    // An unknown name gives a default point, which the caller cannot tell from a stored one.
    return found != hintPoints_.end() ? found->second : TVec2();
}

CHintEffect* CQuest::FindHintEffect() const {
    for (const auto& effect : effects_)
        if (auto* hint = DynamicCast<CHintEffect>(effect.get())) return hint;
    return nullptr;
}

bool CQuest::IsHintEffectRunning() const {
    const CHintEffect* hint = FindHintEffect();
    return hint != nullptr && !hint->IsFinished();
}

// Marks the effect as finished but leaves it in effects_.
void CQuest::FinishHintEffect() {
    if (CHintEffect* hint = FindHintEffect()) hint->SetFinished(true);
}

bool CQuest::HasHogFlyEffect() const {
    for (const auto& effect : effects_)
        if (DynamicCast<CHogFlyEffect>(effect.get()) != nullptr) return true;
    return false;
}

// Without a panel or its content the list is empty, so the item rules simply find nothing.
std::vector<std::string> CQuest::GetInventoryItemNames() const {
    std::vector<std::string> names;
    IPanel* panel = AsPanel(GetQuestPanel());
    if (panel != nullptr && panel->GetContent() != nullptr) panel->GetContent()->GetItemNames(names);
    return names;
}

bool CQuest::TryHintPick() {
    IView* view = SearchedView(*this);
    return view != nullptr && view->OnHintPick(false);
}

// Tries the items in random order until one applies. The list is taken by value because items that
// fail are erased from it, which also bounds the loop by the number of items.
bool CQuest::TryHintApplyItems(std::vector<std::string> itemNames) {
    IView* view = SearchedView(*this);
    if (view == nullptr) return false;
    while (!itemNames.empty()) {
        const std::size_t last = itemNames.size() - 1;
        // The clamp to last keeps the index valid whatever the draw rounds to; with one item left,
        // last is 0 and so is the index.
        const std::size_t index =
            std::min(static_cast<std::size_t>(RandomFloat(0.0f, static_cast<float>(last))), last);
        if (view->ApplyHand(itemNames[index], false)) {
            if (!autoHint_)
                if (IPanel* panel = AsPanel(GetPanel())) panel->Show();
            return true;
        }
        itemNames.erase(itemNames.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return false;
}

// Asks whether a view itself offers something to do. A loaded view is judged by its live state and
// that answer is final; the definition is read only when the view is not loaded.
SHintAnswer CQuest::IsNodeActive(const std::string& view) {
    if (IsViewDeleted(view)) return {};
    QuestionGuard guard("node:" + view);
    if (!guard.Entered()) return {};
    if (IView* loaded = FindView(view)) {
        if (IsMiniViewPlayable(loaded)) return SHintAnswer{true};
        auto* closeUp = DynamicCast<CView>(loaded);
        // Full scenes answer no; apart from playable mini-games, a loaded view must be a close-up
        // of type "child".
        if (closeUp == nullptr || closeUp->GetType() != "child") return {};
        if (SHintAnswer target = closeUp->HasHintTarget()) return target;
        for (const std::string& item : GetInventoryItemNames())
            if (SHintAnswer apply = closeUp->ExplainApply(item)) return apply;
        return {};
    }
    TXmlNode* definition = GetDefinition(view);
    if (definition == nullptr) return {};
    if (IsMiniDefinitionPlayable(this, definition)) return SHintAnswer{true};
    // A hidden-object scene passes by its tag, whatever its type.
    if (definition->GetAttribute("type") != "child" && definition->GetName() != "HOG") return {};
    if (definition->GetName() == "HOG") return Because("hog " + view + ":", "IsActive");
    if (IsActivationPending(view)) return Because("view " + view + ":", "active flag");
    if (definition->GetAttribute("pickable") == "true")
        return PickableAnswer(view, definition->GetAttribute("pickable_obj"));
    for (const std::string& item : GetInventoryItemNames())
        if (SHintAnswer accepts = HintDefinitionAcceptsItem(this, definition, item)) return accepts;
    return {};
}

// True means the request was settled by a skipped game, a held item, or a pick or apply in the
// searched view. The tree search returns false even when it has started an effect, so false does
// not mean that nothing was shown.
bool CQuest::RequestHint() {
    if (IsBlockedByTutorial("hint")) return false;
    IView* searched = SearchedView(*this);
    if (searched == nullptr) return false;
    // A mini-game on screen that is being played is skipped instead: the win effect and the
    // completion handshake, and no hint search.
    if (auto* game = DynamicCast<CMiniGame>(searched); game != nullptr && !autoHint_ && game->IsInitialized() &&
                                                      !game->IsComplete() && CMiniFinish::GetCurrent() == nullptr) {
        // The game has to agree to the skip before it is completed, but the request counts as
        // handled either way.
        if (game->SkipGame()) game->Complete();
        return true;
    }

    // An item in the hand: the hint is where it applies, and it goes back to the strip.
    if (CBaseEntity* held = GetHandEntity()) {
        {
            // The inner block ends the dry run before PushFromHand, which has to change the
            // inventory for real.
            auto dryRun = ScopedDryRun(this);
            searched->ApplyHand(held->GetName(), false);
        }
        if (!autoHint_) PushFromHand();
        return true;
    }

    std::vector<std::string> items = GetInventoryItemNames();
    // Stays in force until the return, so the picks, the applies and the scripts run by the tree
    // are only simulated.
    auto dryRun = ScopedDryRun(this);
    const bool applyFirst = TRandom::NextInt(0, 2) == 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Gives both kinds of attempt one turn: with applyFirst true the order is apply, pick;
        // with false, attempt 0 gives pick and attempt 1 gives apply.
        const bool apply = (attempt == 0) == applyFirst;
        if (apply ? TryHintApplyItems(items) : TryHintPick()) return true;
    }

    // The tree of the views reachable from the searched one.
    items = GetInventoryItemNames();
    auto search = [this, &items](IView* view) {
        TXmlNode* definition = view != nullptr ? GetDefinition(view->GetName()) : nullptr;
        // A view without a definition looks the same to the caller as a search that found nothing.
        if (definition == nullptr) return std::string();
        SHintSearchNode tree(this, definition);
        tree.BuildChildren();
        return tree.Walk(items);
    };
    // The entity effect of an answer: a sparkle for the automatic hint, else the flight.
    auto pointAt = [this](CBaseEntity* entity) {
        if (autoHint_)
            effects_.push_back(std::make_unique<CStarHint>(entity));
        else
            AddEffect(std::make_unique<CHintEffect>(entity));
    };

    // A hint that pointed somewhere is spent: the HUD's button recharges (quickly: the answer is
    // a step on the way).
    auto spend = [this] {
        if (hud_ != nullptr) hud_->StartHintDelay(true);
    };
    IView* closeUp = GetCurrentView();
    const std::string answer = search(searched);
    if (!answer.empty()) {
        const auto* searchedView = DynamicCast<CView>(searched);
        bool pointed = false;
        // "arrow" is a marker for the way out, not necessarily an entity, so it gets its own
        // target here; this is for a requested hint outside a close-up.
        if (answer == "arrow" && (searchedView == nullptr || searchedView->GetType() != "child") && !autoHint_) {
            // The flight to the inventory panel's area of the HUD.
            const TVec2 target = hud_ != nullptr ? hud_->GetPanelPoint() : TVec2();
            effects_.push_back(std::make_unique<CHintEffect>(target, true));
            pointed = true;
        }
        CBaseEntity* entity = FindEntity(answer);
        // For the automatic hint, an entity already hinted is not pointed at again, and then the
        // button is not spent either.
        if (entity != nullptr && IsNotYetHinted(entity)) {
            pointAt(entity);
            pointed = true;
        }
        if (pointed) spend();
    } else if (closeUp != nullptr && searched == closeUp) {
        // Nothing behind the close-up: perhaps in the scene under it, through the close-up.
        const std::string below = search(GetActiveView());
        CBaseEntity* entity = below.empty() ? nullptr : FindEntity(below);
        // The scene's answer is used only when its entity belongs to the close-up itself.
        // Otherwise the player has to leave first, and the else branch points at the close-up's
        // closing cross.
        if (entity != nullptr && entity->GetView() == closeUp && IsNotYetHinted(entity)) {
            pointAt(entity);
            spend();
        } else {
            // Lifts the dry run for this block, because the speech and the effect are meant to
            // happen.
            auto pause = ScopedDryRun(this, false);
            if (!autoHint_) {
                QuestTalk("boring", "");
                AddEffect(std::make_unique<CHintEffect>(GetHintPoint("kp_cross:close"), false));
            }
            spend();
        }
    } else {
        // A dead end in the scene itself: a requested hint gets the spoken line, and the button is
        // not spent because nothing was pointed at.
        auto pause = ScopedDryRun(this, false);
        if (!autoHint_) QuestTalk("boring", "");
    }
    return false;
}
