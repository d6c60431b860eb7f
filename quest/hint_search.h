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
    // The name of the first child through which work is reachable, or empty.
    std::string Walk(const std::vector<std::string>& itemNames);
    // The definition's "name".
    std::string GetViewName() const;

    TXmlNode* definition;
    std::string name;
    std::vector<std::unique_ptr<SHintSearchNode>> children;
    SHintSearchNode* root;
    CQuest* quest;
};

// The activity rules. Each positive answer records its subject and reason in HintSubject and
// HintReason (quest/view.h).
bool IsMiniDefinitionPlayable(CQuest* quest, TXmlNode* definition);
bool IsMiniViewPlayable(const IView* view);
bool HintDefinitionHasWork(CQuest* quest, TXmlNode* definition);
bool HintDefinitionAcceptsItem(CQuest* quest, TXmlNode* definition, const std::string& item);

// A stateless random-number utility over the program's random function.
struct TRandom {
    static void Seed(unsigned) {}
    // RandomFloat (lo, hi) truncated toward zero: never hi when lo < hi.
    static int NextInt(int lo, int hi);
};
