// The lamp-chain mini-game ("LAMPGAMEVIEW"): a board of lamps played in two stages (the view
// value "game", "1" or "2"; each lamp belongs to one stage). The player presses the mouse on a
// start lamp and drags through neighbouring lamps, lighting each; the chain must light every lamp
// of the stage and end on the end lamp. Letting go, or reaching the end lamp with lamps still
// dark, puts the stage out. A finished first stage shows its wires and a second later the view
// opens again for the second stage; a finished second stage wins the game.
//
// CLampBoard: the rules alone, on lamp indices: the stage, the chain's start, its extension to a
// neighbour, the end of a stage, putting it out and the skip's lighting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/vector.h"
#include "minigames/mini_game.h"
#include "scene/mini_game_entity.h"

class CLampBoard {
public:
    struct SLamp {
        TVec2 pos;
        float width = 0.0f;
        std::string stage;
        bool start = false;
        bool end = false;
        bool on = false;
    };
    // What the mouse entering a lamp did.
    enum class EEnter {
        Ignored,   // no chain, the chain's own end, a lamp of the other stage, or a lamp already lit
        TooFar,    // an unlit lamp that is not a neighbour of the chain's end
        Lit,       // the chain goes on to the lamp
        Finished,  // the chain reached the end lamp with every lamp of the stage lit
        Failed,    // the chain reached the end lamp with lamps still dark (the lamps stay lit)
    };
    // Two lamps are neighbours when their centres are at most the entered lamp's width plus this
    // far apart.
    static constexpr float kReach = 4.0f;

    // A new lamp; its index is the number of lamps before it.
    int AddLamp(const SLamp& lamp);
    int GetLampCount() const { return static_cast<int>(lamps_.size()); }
    const SLamp& GetLamp(int lamp) const { return lamps_[lamp]; }

    void SetStage(const std::string& stage) { stage_ = stage; }
    const std::string& GetStage() const { return stage_; }
    bool InStage(int lamp) const { return lamps_[lamp].stage == stage_; }

    // A press on a start lamp of the stage starts a chain there (the lamp lights); true when it
    // did.
    bool Press(int lamp);
    EEnter Enter(int lamp);
    // Every lamp of the stage goes dark; no chain.
    void PutOut();
    // Every lamp of the stage lights (the skip); the lamps that were dark, in order.
    std::vector<int> LightAll();
    // No lamp of the stage is dark.
    bool AllOn() const;
    // The stage has a start lamp and an end lamp.
    bool HasStartAndEnd(const std::string& stage) const;
    // The chain's current end, or -1.
    int GetCurrent() const { return current_; }

private:
    std::vector<SLamp> lamps_;
    std::string stage_ = "1";
    int current_ = -1;
};

class CLampGameView;
class CVisual;
class TSpriteLight;

// A lamp: its own picture, the lit picture drawn over it with the lamp's opacity, and a light on
// the lit picture that marks the chain's current end.
class CLamp : public CMiniGameEntity {
    ENGINE_TYPE(CLamp, CMiniGameEntity)
    // Owns the lit picture; "pick" := "false". index: the lamp's place on the board, which also
    // makes its sound tag.
    CLamp(TXmlNode& element, CLampGameView* view, std::unique_ptr<CVisual> visual, std::unique_ptr<CVisual> onVisual, int index);
    ~CLamp() override;

    // A precise hit on a lamp of the view's stage, while the game can be played, is a press.
    bool Click(const TPoint& point) override;
    // The same tests, then the mouse entered the lamp.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    // The lamp, then the lit picture, while drawn.
    void Draw() override;
    // The lit picture's opacity follows the fade (ten per second either way); its light follows.
    void Update(float seconds) override;

    void TurnOn();
    // Fades out; the light falls.
    void TurnOff();
    void SetSelected(bool on);
    bool IsOn() const { return on_; }
    int GetIndex() const { return index_; }
    // A stable non-zero tag of the lamp for the click sound's repeat guard.
    int GetSoundTag() const { return index_ + 1; }
    float GetOpacity() const { return opacity_; }
    const TSpriteLight& GetLight() const { return *light_; }
    CVisual* GetOnVisual() const { return onVisual_.get(); }

private:
    bool Playable(const TPoint& point);

    CLampGameView* game_;
    std::unique_ptr<CVisual> onVisual_;
    std::unique_ptr<TSpriteLight> light_;
    int index_;
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    float opacity_ = 0.0f;
    bool on_ = false;
};

class CLampGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CLampGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CLampGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "LAMPGAMEVIEW", the game initialised at once (it
    // needs no InitMiniGame), the lamps and decorations of the definition, the lamps of the
    // stage shown, then the sounds. A view without its stage's wire entities, whose lamp
    // pictures are missing, whose stage value is neither "1" nor "2" or whose stages lack a start
    // or an end lamp is malformed. A view without a stage value starts at stage "1".
    CLampGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CLampGameView() override;

    // The view; a finished stage waits a second, then opens the view again for stage 2, or wins
    // the game after stage 2; a chain whose button was let go goes out.
    void Update(float seconds) override;
    bool OnMouseDown(const TPoint& point) override;
    // The framework's opening; then the stage is laid out afresh: its lamps and wires shown, the
    // lock and the stage timer cleared.
    void OnOpen() override;
    // Lights the stage, moves on to stage 2 and shows its wires; the game is won a second later.
    // False: the game completes itself.
    bool Skip() override;

    // Initialised, not locked, no stage finishing and not yet won.
    bool CanPlay() const;
    void OnLampPress(CLamp* lamp);
    void OnLampEnter(CLamp* lamp);
    // Every lamp of the stage goes out, with the off sound.
    void PutOut();
    // The wires and lights of a finished stage.
    void FinishStage();

    std::string GetStage() const { return GetValue("game"); }
    float GetStageTimer() const { return stageTimer_; }
    const CLampBoard& GetBoard() const { return board_; }
    const std::vector<CLamp*>& GetLamps() const { return lamps_; }
    CLamp* GetCurrent() const;

    enum { kSoundOn, kSoundOff, kSoundFar, kSoundStage };
    // The wires and lights of the stages.
    static constexpr const char* kLeftWire1 = "21_basement_green_provod_left_game1";
    static constexpr const char* kLeftWire2 = "21_basement_green_provod_left_game2";
    static constexpr const char* kBlueWire1 = "21_basement_blue_provod_right_game1";
    static constexpr const char* kBlueWire2 = "21_basement_blue_provod_right_game2";
    static constexpr const char* kRightWire2 = "21_basement_green_provod_right_game2";
    static constexpr const char* kRightWire2b = "21_basement_green_provod_right_game2_2";
    static constexpr const char* kGreenLight = "21_basement_green_light_right";
    static constexpr const char* kLightTube = "21_basement_anim_light_right_tube";

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    void ShowStage();
    void SetDrawn(const char* entity, bool drawn);

    CLampBoard board_;
    std::vector<CLamp*> lamps_;
    // 0 while playing; counts from the finish of a stage; −1 once the game was completed.
    float stageTimer_ = 0.0f;
    // The view was asked to open again for stage 2 and has not opened yet: the finished stage
    // is not counted again meanwhile.
    bool reopening_ = false;
    // Skipped: the coming win is not undone by an opening.
    bool skipped_ = false;
};
