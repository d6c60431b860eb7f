// The hint search: the tree of the views reachable from the searched view, built from the view
// definitions and from the scripts' answers in a dry run, its walk to the first step that leads
// to work, and the activity rules on definitions and loaded views that the walk and the views'
// own hint queries use. The CQuest members of the hint request live in quest/hint_search.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CQuest;
class IView;
class TXmlNode;

// A hint rule's answer: whether there is something to do, and why: the subject (the view or the
// mini-game, such as "view hall:") and the reason (such as "object coin pick=true"). A rule that
// answers yes without a reason of its own leaves both empty, and so does every no.
struct SHintAnswer {
    bool found = false;
    std::string subject;
    std::string reason;
    explicit operator bool() const { return found; }
};

// One node of the possibility tree: a view's definition, reached by clicking the entity of the
// node's name in the parent view ("arrow": through the scene's arrow; "root": the searched
// view). Deleting a node deletes its children.
struct SHintSearchNode {
    // A root node (its root is itself).
    SHintSearchNode(CQuest* quest, TXmlNode* definition);
    SHintSearchNode(CQuest* quest, TXmlNode* definition, const std::string& name, SHintSearchNode* root);

    // The children from the definition's paths and arrow, each built at once (depth first). A
    // view already in the tree is never added again, so cycles of links end.
    void BuildChildren();
    // The node of the whole subtree whose definition has that view name, or null.
    SHintSearchNode* FindNode(const std::string& viewName);
    // The name of the first child through which work is reachable, or empty; why, when given,
    // gets the answer of the rule that found the work (empty when none did).
    std::string Walk(const std::vector<std::string>& itemNames, SHintAnswer* why = nullptr);
    // The definition's "name".
    std::string GetViewName() const;

    TXmlNode* definition;
    std::string name;
    std::vector<std::unique_ptr<SHintSearchNode>> children;
    SHintSearchNode* root;
    CQuest* quest;
};

// The activity rules. The two mini-game rules give no reason; the other two answer with the
// subject and the reason of what they found.
bool IsMiniDefinitionPlayable(CQuest* quest, TXmlNode* definition);
bool IsMiniViewPlayable(const IView* view);
SHintAnswer HintDefinitionHasWork(CQuest* quest, TXmlNode* definition);
SHintAnswer HintDefinitionAcceptsItem(CQuest* quest, TXmlNode* definition, const std::string& item);

// A stateless random-number utility over the program's random function.
struct TRandom {
    static void Seed(unsigned) {}
    // RandomFloat (lo, hi) truncated toward zero: never hi when lo < hi.
    static int NextInt(int lo, int hi);
};
