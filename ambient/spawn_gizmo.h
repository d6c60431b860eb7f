// Spawn-shape gizmos: named handles with a "pos" child that give the point where a particle is
// born (SOURCE) or the point it starts moving towards (DEST). The kinds that particle XML names
// are "point", "circle", "rect", "image", "extended_img" and "light_source"; the animated-sprite
// gizmo is made in code. Random draws come from the engine's rand, in the order each kind names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/handle.h"
#include "foundation/vector.h"
#include "media/texture_ref.h"

class CAnimator;
class CEmissionPointMap;
class CParticle;
class CSpriteAnimModel;
class TXmlNode;

class CParticleGizmo : public CHandle {
    ENGINE_TYPE(CParticleGizmo, CHandle)
    // owner: the animator of the particle system, for the kinds that find atlas items or
    // sprite models; may be null.
    CParticleGizmo(const std::string& name, CAnimator* owner);
    ~CParticleGizmo() override;

    // Reads the kind's attributes; the base reads nothing.
    void LoadXml(TXmlNode& node) override;
    virtual TVec2 RandomPoint() = 0;
    virtual void DrawDebug() {}

    void SetPos(float x, float y) { pos_.SetValue(TVec2(x, y)); }
    TVec2 GetPos() const { return pos_.GetValue(); }
    CVectorHandle& GetPosHandle() { return pos_; }

    // A new gizmo of a SOURCE type ("light_source" included) or, with forDest, of a DEST type;
    // null for any other type.
    static std::unique_ptr<CParticleGizmo> Create(const std::string& type, bool forDest,
                                                  const std::string& name, CAnimator* owner);

protected:
    CVectorHandle pos_{"pos"};
    CAnimator* owner_;
};

class CParticleGizmoPoint : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoPoint, CParticleGizmo)
    using CParticleGizmo::CParticleGizmo;
    // "x", "y".
    void LoadXml(TXmlNode& node) override;
    TVec2 RandomPoint() override { return GetPos(); }
};

// Points over the disc of radius "r" round the position, each axis with its own radius factor.
class CParticleGizmoCircle : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoCircle, CParticleGizmo)
    CParticleGizmoCircle(const std::string& name, CAnimator* owner);
    // "x", "y", "r".
    void LoadXml(TXmlNode& node) override;
    TVec2 RandomPoint() override;
    CFloatHandle& GetRadius() { return radius_; }

private:
    CFloatHandle radius_{"r"};
};

// Points of the rectangle from "top_left" to "bot_right", relative to the position.
class CParticleGizmoRect : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoRect, CParticleGizmo)
    CParticleGizmoRect(const std::string& name, CAnimator* owner);
    // "x", "y", "left", "top", "right", "bottom".
    void LoadXml(TXmlNode& node) override;
    TVec2 RandomPoint() override;

private:
    CVectorHandle topLeft_{"top_left"};
    CVectorHandle botRight_{"bot_right"};
};

// The opaque pixels of a picture centred on the position.
class CParticleGizmoTexture : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoTexture, CParticleGizmo)
    using CParticleGizmo::CParticleGizmo;
    // How many pixels are tried before a picture is taken to have no opaque pixel.
    static constexpr int kMaxTries = 4096;

    // Without "batch" = "true": pos from "x", "y" and the texture by name. In batch mode the
    // item of the owner's atlas and its layer's centre as the position.
    void LoadXml(TXmlNode& node) override;
    // A random opaque pixel; the position itself when the picture has no source rectangle or no
    // opaque pixel turns up in kMaxTries tries.
    TVec2 RandomPoint() override;
    TTextureRef& GetTexture() { return texture_; }

private:
    TTextureRef texture_;
};

// The points of a grey-level emission map, in the map's own coordinates.
class CParticleGizmoExtImage : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoExtImage, CParticleGizmo)
    CParticleGizmoExtImage(const std::string& name, CAnimator* owner);
    ~CParticleGizmoExtImage() override;
    // "file": the map; a file that cannot be read leaves no map.
    void LoadXml(TXmlNode& node) override;
    // (-1, -1) without a map.
    TVec2 RandomPoint() override;

private:
    std::unique_ptr<CEmissionPointMap> map_;
};

// Glints on sprite models of the animator: random pixels whose alpha reaches min_alpha.
class CParticleGizmoLightFly : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoLightFly, CParticleGizmo)
    using CParticleGizmo::CParticleGizmo;
    static constexpr int kMaxTries = 50;

    // "min_alpha"; each SUB child's "id" names a sprite model of the owner animator.
    void LoadXml(TXmlNode& node) override;
    // A point on a randomly chosen sprite; (-1, -1) with no sprite or when no try hits.
    TVec2 RandomPoint() override;
    // The same, and ties a light particle to the chosen sprite.
    TVec2 PositionFor(CParticle* particle);
    TVec2 PickOnSprite(CSpriteAnimModel* sprite);
    const std::vector<CSpriteAnimModel*>& GetSprites() const { return sprites_; }

private:
    TVec2 Pick(CSpriteAnimModel** chosen);

    std::vector<CSpriteAnimModel*> sprites_;  // models of the animator, not owned
    int minAlpha_ = 0;
};

// Points on an animated sprite model, optionally only where its alpha passes a threshold.
class CParticleGizmoAnimSprite : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoAnimSprite, CParticleGizmo)
    static constexpr int kMaxTries = 50;
    CParticleGizmoAnimSprite(const std::string& name, CSpriteAnimModel* sprite);
    // Below 0 switches the alpha test off; otherwise the threshold becomes a.
    void SetAlphaThreshold(int a);
    TVec2 RandomPoint() override;

private:
    CSpriteAnimModel* sprite_;  // not owned
    int threshold_ = 30;
    bool alphaTest_ = true;
};
