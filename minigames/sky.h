// CSky: a sky backdrop entity (type "SKY"): an animator of its own over the atlas "sky/" that
// loads "sky/sky.xml" and puts in front a background picture "sky" (the items "sky" and "sky+")
// fitted to an area layer of its owner's layout; its drifting clouds start scattered. It draws
// clipped to the area and is never clicked. Nothing in the game creates one.
#pragma once

#include <memory>
#include <string>

#include "media/atlas.h"
#include "scene/base_entity.h"

class CAnimator;
class IView;

class CSky : public CBaseEntity {
    ENGINE_TYPE(CSky, CBaseEntity)
    // The element's "id", and its "area" naming a layer of the owner's layout (a name the layout
    // lacks gives an empty area, so nothing is drawn).
    CSky(IView* owner, TXmlNode& element);
    // The area layer given directly; the id stays empty.
    CSky(IView* owner, const TAtlasLayer& area);
    ~CSky() override;

    // The animator, clipped to the area rectangle.
    void Draw() override;
    void Update(float seconds) override;
    bool Click(const TPoint&) override { return false; }
    // The area layer's value; the sub-level is 0.
    int GetLevel() const override { return area_.index; }
    int GetSubLevel() const override { return 0; }
    // "id" and every value as attributes.
    void Save(TXmlNode& element) override;
    IView* GetView() const override { return owner_; }

    CAnimator* GetAnimator() const { return animator_.get(); }
    const TAtlasLayer& GetArea() const { return area_; }

private:
    void Build();

    IView* owner_;
    std::unique_ptr<CAnimator> animator_;
    TAtlasLayer area_;
};
