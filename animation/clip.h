// Clips: small self-contained animations made of parts. An image part is a textured quad, a
// particle part a particle emitter, a path part a Bezier track that other parts travel along.
// Every part moves, turns, deforms, recolours and flips over time through its keys; keys can
// start sounds as they are passed. TClip loads a clip by id from its clip file, advances, draws
// and plays its parts, and reports its end or starts over when looped.
//
// Times: a part's clock runs in seconds (the frame time), but key times in clip files and part
// lengths are milliseconds, and every curve is read at clock x 1000. A part that is not looping
// stops its clock at its length, the number of milliseconds stored as it stands as the clock in
// seconds: far past every key, and what makes the part count as ended.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ambient/color_track.h"
#include "animation/spline_func.h"
#include "foundation/color.h"
#include "foundation/safe_pointer.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"
#include "media/texture.h"

class CParticleSystemTest;
class CSoundEffect;
class EPath;
class ICallBack;
class TClip;
class TVertexBuffer;
class TXmlNode;
class XmlNode;

// One key of a part, and the record of a part's current values.
struct SClipKey {
    std::uint8_t fired = 0;  // the key's one-shot actions have run
    TVec2 p;                 // position
    TVec2 py[4];             // quad corners relative to p: top-left, top-right, bottom-right, bottom-left
    TColor c = TColor(0, 0, 0, 0);
    float t = 0.0f;          // key time in milliseconds (in the state: the time last evaluated)
    float a = 0.0f;          // angle in radians
    std::string sound;       // sound started when the key is passed; empty: none
    std::uint8_t flipX = 0;
    std::uint8_t flipY = 0;
    std::int32_t cf = 0;     // particle control: 1 start emitting, 2 reset the particles, 4 stop emitting
    float k = 0.0f;          // travel parameter along a path, 0 to 1
};

// A part of a clip. The base part reads the attributes and keys that every part has and runs
// its clock and curves; it draws nothing.
class CClipModel {
    ENGINE_ROOT_TYPE(CClipModel)
    explicit CClipModel(TClip* clip);
    virtual ~CClipModel();
    CClipModel(const CClipModel&) = delete;
    CClipModel& operator=(const CClipModel&) = delete;

    // The text-XML reader takes the attributes, keys and sounds only: it makes no default key
    // and leaves the state as it is.
    virtual void LoadXml(XmlNode& element);
    // The binary-XML reader, which the clip loader uses: attributes, keys and sounds; a part
    // without keys gets one key at time 0 from its attributes; the state starts as the
    // attribute values.
    virtual void LoadXml(TXmlNode& element);
    virtual void Draw() {}
    // Advances the clock by dt seconds, wraps or stops it at the length, and evaluates.
    virtual void Update(float dt);

    // Never for a looping part; otherwise once the clock (seconds) has reached the length
    // (milliseconds), which the stop at the length guarantees.
    bool IsEnded() const;
    // The clock wraps to its position within one length (0 without a length); the keys fire
    // again.
    void Rewind();
    // Starts the part again from time 0 with every key unfired, and evaluates it there.
    void Restart();
    // The clock to the length, evaluated.
    void JumpToEnd();
    // Fills the state for the clock T from the previous clock P (seconds): the curves at
    // T x 1000 milliseconds; the keys in P x 1000 <= t < T x 1000 that have not fired fire (none
    // when P is -1); a part on a path takes the path's point at its k value.
    void Evaluate(float time, float previousTime);

    // The sound that the last update's keys asked for; empty for none.
    std::string GetSound() const { return state_.sound; }

    const std::string& GetId() const { return id_; }
    const SClipKey& GetState() const { return state_; }
    const SClipKey& GetBase() const { return base_; }
    const std::vector<std::unique_ptr<SClipKey>>& GetKeys() const { return keys_; }
    float GetTime() const { return time_; }
    float GetLength() const { return length_; }
    bool IsLooping() const { return looping_ != 0; }
    bool IsVisible() const { return visible_ != 0; }
    bool IsAdditive() const { return additive_ != 0; }
    bool IsEmitting() const { return emitting_ != 0; }
    const std::string& GetPathId() const { return pathId_; }
    EPath* GetPathPart() const { return pathPart_; }
    const TSplineFunc<TVec2>& GetPositionCurve() const { return pCurve_; }

protected:
    // The readers of both document kinds share one body.
    template <typename Node>
    friend struct ClipPartReader;

    void AddKey(std::unique_ptr<SClipKey> key);
    // The default key and the starting state of the binary reader.
    void FinishBinaryLoad();

    float previousTime_ = 0.0f;
    std::string id_;
    SClipKey state_;
    EPath* pathPart_ = nullptr;  // not owned; a part of the same clip, found on the first update
    std::uint8_t emitting_ = 0;
    TSplineFunc<float> kCurve_;
    TSplineFunc<float> aCurve_;
    TSplineFunc<TVec2> pCurve_;
    TSplineFunc<TVec2> cornerCurves_[4];
    TColorTrack colorTrack_;
    std::vector<std::unique_ptr<SClipKey>> keys_;  // in file order
    SClipKey base_;
    std::uint8_t additive_ = 0;
    std::uint8_t visible_ = 0;
    std::string imageId_;
    std::string particleId_;
    std::uint8_t fixedEmitter_ = 0;
    std::string advanceTime_;  // kept without effect
    std::uint8_t scaled_ = 0;
    std::uint8_t looping_ = 0;
    std::string subClipId_;  // kept without effect
    std::string pathId_;
    float time_ = 0.0f;    // seconds
    float length_ = 0.0f;  // milliseconds: the time of the last key in file order
    TClip* clip_ = nullptr;
    std::uint8_t keyFired_ = 0;  // a key fired in the last evaluation
};

// A textured quad: the state's corners around its position, turned by its angle, coloured by
// its colour and flipped by its flips.
class CImageModel : public CClipModel {
    ENGINE_TYPE(CImageModel, CClipModel)
    explicit CImageModel(TClip* clip);
    ~CImageModel() override;

    // Either reader, then the texture by the image id from the main asset map.
    void LoadXml(XmlNode& element) override;
    void LoadXml(TXmlNode& element) override;
    // While visible: the quad in the world transform of the moment, flipped, turned and moved
    // to the state position; additive or alpha blending, linear filtering.
    void Draw() override;
    // The base update, then the six vertices from the state's corners and colour.
    void Update(float dt) override;

    TSafePointer<TTexture*> GetTexture() const { return texture_; }
    const TVertexBuffer* GetVertexBuffer() const { return buffer_.get(); }

private:
    TSafePointer<TTexture*> texture_;
    std::unique_ptr<TVertexBuffer> buffer_;
};

// A particle emitter that follows its keys like an image does.
class CParticleModel : public CClipModel {
    ENGINE_TYPE(CParticleModel, CClipModel)
    explicit CParticleModel(TClip* clip);
    ~CParticleModel() override;

    // Either reader, then the particle file of the particle id (the particle index is built
    // when empty) read into the system, and the emission factors from its emitter size.
    void LoadXml(XmlNode& element) override;
    void LoadXml(TXmlNode& element) override;
    void Draw() override;
    // The base update, then the system: tinted by the part's colour, switched on, off or reset
    // by the control value of the keys that fired, its emitter placed and sized by the part and
    // its rate scaled by the part's size against the file's emitter size; then one step.
    void Update(float dt) override;

    void ResetParticles();
    CParticleSystemTest* GetParticleSystem() const { return system_.get(); }
    float GetEmissionWidthFactor() const { return widthFactor_; }
    float GetEmissionHeightFactor() const { return heightFactor_; }

private:
    void LoadParticles();

    std::unique_ptr<CParticleSystemTest> system_;
    float widthFactor_ = 1.0f;
    float heightFactor_ = 1.0f;
};

class TClip {
public:
    // No callback, sounds or parts; not finished, not looped, every part deciding.
    TClip();
    // Deletes the parts, then the sounds still playing (which stops them).
    ~TClip();
    TClip(const TClip&) = delete;
    TClip& operator=(const TClip&) = delete;

    // Appends the parts of the clip file that the clip index gives for the id (the index is
    // built first when empty): image and particle parts in file order, then every path part.
    // An unknown id, or a file that cannot be read, adds nothing.
    void Load(const std::string& id);
    // Every part advances by dt seconds and starts the sounds its keys ask for; finished sounds
    // are deleted. Once the parts have ended a looped clip restarts; any other clip finishes and
    // calls its end callback with 0, once.
    void Update(float dt);
    void Draw();
    // Every part starts again from time 0; the clip is no longer finished.
    void Restart();
    // Every part jumps to its end.
    void JumpToEnd();

    void SetLooped(bool looped) { looped_ = looped ? 1 : 0; }
    void SetLoop(bool looped) { SetLooped(looped); }
    bool IsLooped() const { return looped_ != 0; }
    bool IsFinished() const { return finished_ != 0; }
    // The callback told with 0 when the clip finishes; not owned.
    void SetCallBack(ICallBack* callback) { callback_ = callback; }
    // The 1-based position of the part whose end ends the clip: the parts up to it must have
    // ended, later parts are not asked. 0: every part must have ended.
    void SetTerminator(int part) { terminator_ = part; }
    int GetTerminator() const { return terminator_; }
    // Whether the parts have ended, as the terminator decides; at once for a clip without parts.
    bool IsEnded() const;

    // The texture of the first image part, else an empty pointer.
    TSafePointer<TTexture*> GetTexture() const;
    // The mean of the parts' start positions; (0, 0) without parts.
    TVec2 GetCenter() const;
    int GetPartCount() const { return static_cast<int>(parts_.size()); }
    // The first part with that id, else null.
    CClipModel* FindPart(const std::string& id) const;
    void ResetParticleParts();

    bool IsSoundListEmpty() const { return sounds_.empty(); }
    const std::vector<std::unique_ptr<CSoundEffect>>& GetSounds() const { return sounds_; }

private:
    ICallBack* callback_ = nullptr;
    std::vector<std::unique_ptr<CSoundEffect>> sounds_;
    std::vector<std::unique_ptr<CClipModel>> parts_;  // in drawing and update order
    std::uint8_t finished_ = 0;
    std::uint8_t looped_ = 0;
    int terminator_ = 0;
};

// The process-wide indexes from clip id, and from particle id, to file path. Each is built once,
// when first needed: from the packed index ("cmap.dat", "pmap.dat") when it holds entries, else
// by reading every "*.xml" of "assets/clips/" ("assets/particles/"); the first file that names
// an id keeps it.
std::map<std::string, std::string>& GetClipIndex();
std::map<std::string, std::string>& GetParticleIndex();
void BuildClipIndex();
void BuildParticleIndex();
// Test seam: empties both indexes, so that the next load builds them again.
void ClearClipIndexesForTesting();
