// CMiniGameEntity: the common base of the pieces of the built-in mini-games. It is an entity in
// all but its save form: a saved piece keeps its values and script but not its picture state,
// since the mini-game rebuilds its pieces' pictures from its own definition.
#pragma once

#include "scene/entity.h"

class CMiniGameEntity : public CEntity {
public:
    // Exactly the entity's element constructor; the type stays "ENTITY", and a piece answers
    // type questions as an entity (mini-games tell their pieces apart by the piece classes).
    CMiniGameEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
        : CEntity(element, view, std::move(visual)) {}
    // A piece no element describes: the entity's id constructor (no values).
    CMiniGameEntity(const std::string& id, IView* view, std::unique_ptr<IVisual> visual) : CEntity(id, view, std::move(visual)) {}
    ~CMiniGameEntity() override;

    // "id", one attribute per value in key order, and a SCRIPT child with the whole script
    // text when there is one; no VISUAL child.
    void Save(TXmlNode& element) override;
};

// A picture of a mini-game that takes no part in play. The game builds it again from its own
// element whenever the view loads, so it is not saved as an entity.
class CMiniGameDecoration : public CMiniGameEntity {
    ENGINE_TYPE(CMiniGameDecoration, CMiniGameEntity)
public:
    CMiniGameDecoration(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
        : CMiniGameEntity(element, view, std::move(visual)) {
        saved_ = false;
    }
    CMiniGameDecoration(const std::string& id, IView* view, std::unique_ptr<IVisual> visual)
        : CMiniGameEntity(id, view, std::move(visual)) {
        saved_ = false;
    }
};
