/*
 * Drives the menu by comparing the settings with what is on screen: each Update re-reads the
 * current player, refreshes the name text and opens the name entry when it is needed. Commands and
 * dialog answers meet in StartGame, which runs in two passes when no mode is stored: the first
 * opens the mode choice, which sets startRequested_, and a later Update calls StartGame again. The
 * openers at the end share one pattern: make a fader, hand it the dialog, show it.
 */
#include "screens/main_menu.h"

#include <cmath>
#include <vector>

#include "animation/sprite_models.h"
#include "foundation/screen_size.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "media/text_model.h"
#include "quest/quest.h"
#include "screens/choose_player.h"
#include "screens/enter_name.h"
#include "screens/menu.h"
#include "ui/layer_models.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "video/video_window.h"

#include "screens/confirm_menu.h"
#include "screens/credits.h"
#include "screens/game_mode.h"
#include "screens/options.h"

namespace {

const char* const kMenuFolder = "assets/images/menu/menu/";
const char* const kImageTextAnimator = "assets/effects/menu_image_text.xml";
const char* const kImageTextPicture = "assets/menu_text_loc/menu_text.png";
// Text encodings of CText: 2 is the ANSI code page (Windows-1252), any other value UTF-8.
constexpr int kUtf8 = 1;
constexpr int kAnsi = 2;

// The list is static because AddButton is given its address: the pointer stays valid after the
// constructor, and the four buttons share one list.
const std::vector<std::string>& ButtonSounds() {
    static const std::vector<std::string> sounds = {"button_over", "button_click"};
    return sounds;
}

// The scenery layers that start transparent.
const char* const kSceneryFades[] = {
    "main_menu_shine_back_citadel_trans.mult", "main_menu_citadel_trans.mult",
    "main_menu_citadel_right_trans.mult",      "main_menu_front_skali_trans.mult",
    "main_menu_front_skali_right_trans.mult",  "main_menu_stalaktity_trans.mult",
    "main_menu_sosulki_trans.mult",            "main_menu_play_shine_star_trans.mult",
    "main_menu_play_shine_back_trans.mult",    "main_menu_cepi_right_trans.mult",
    "main_menu_cepi_left_trans.mult",          "main_menu_welcome_trans.mult",
    "main_menu_front_stalaktity_trans.mult",   "main_menu_light_citadel_trans.mult",
};

TSettings* Settings() { return GetSettings(); }

// "default" means that no player is chosen. It is also the answer when there are no settings, so
// callers that go on to use the settings test the pointer as well.
std::string CurrentPlayer() {
    TSettings* settings = Settings();
    return settings != nullptr ? settings->GetCurrentUser() : "default";
}

// A new dialog fader of the menus, open as a top window.
TDialogFader* NewMenuFader() { return OpenTopWindow<TDialogFader>(FaderFilePath("window_menu.xml"), nullptr); }

}  // namespace

// ---- CMenuImageText --------------------------------------------------------------------------

CMenuImageText::CMenuImageText() {
    animator_.SetAssetMap(GetAssetMap());
    animator_.LoadFromFile(kImageTextAnimator, false);
    if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator_.GetModel("image_text"))) {
        if (TAssetMap* map = GetAssetMap()) sprite->SetTexture(map->GetTexture(kImageTextPicture));
    }
    animator_.Update(0.0f);
}

void CMenuImageText::Draw() { animator_.Render(); }

void CMenuImageText::Update(float seconds) { animator_.Update(seconds); }

// ---- TMainMenu -------------------------------------------------------------------------------

TMainMenu::TMainMenu(Menu* scene) : scene_(scene) {
    SetSize(kScreenWidth, kScreenHeight);
    TAtlas* atlas = ::GetAtlas(kMenuFolder);
    SetAtlas(atlas);
    CAnimator& layers = GetLayers();
    layers.SetAtlas(atlas);
    if (atlas != nullptr) BuildLayerModels(&layers, atlas->GetLayers(), "");
    if (auto* pos = DynamicCast<CVectorHandle>(layers.GetHandle("pos.h"))) pos->SetValue(TVec2(640.0f, 384.0f));
    if (auto* background = DynamicCast<CSpriteTransformModel>(layers.GetModel("background")))
        background->SetVisible(false);

    AddButton("play", "_main_menu_play", "mmenu_play", "no_text", "MU", &ButtonSounds());
    AddButton("options", "_main_menu_options", "mmenu_settings", "no_text", "MU", &ButtonSounds());
    AddButton("exit", "_main_menu_exit", "mmenu_exit", "no_text", "MU", &ButtonSounds());
    AddButton("authors", "_main_menu_credits", "mmenu_authors", "no_text", "MU", &ButtonSounds());
    // Matches buttonsEnabled_ being false at the start: the buttons stay disabled until the first
    // Draw has put the menu on screen.
    DisableButtons();

    // Without the atlas or this layer the zone keeps its empty rectangle.
    if (const TAtlasLayer* zone = atlas != nullptr ? atlas->FindLayer("_$mmenu_click_here_text") : nullptr)
        nameZone_ = zone->rect;
    nameText_ = DynamicCast<CText>(layers.GetModel("_$mmenu_playername_text"));
    SetLayerText("_$mmenu_playername_text", "change_player", false, false, "choose");

    for (const char* handle : kSceneryFades) {
        if (auto* fade = DynamicCast<CFloatHandle>(layers.GetHandle(handle))) fade->Set(0.0f);
    }
    imageText_ = std::make_unique<CMenuImageText>();
}

void TMainMenu::Update(float seconds) {
    TDialog::Update(seconds);
    TSettings* settings = Settings();
    // A copy taken once, so the checks below work with one name even if a call in between changes
    // the current user.
    const std::string player = CurrentPlayer();

    // No player yet: the name entry opens, and opens again after it was cancelled.
    if (player == "default" && scene_ != nullptr && GetTopOpenWindow() == scene_ && GetTopWindowFader() == nullptr)
        OpenEnterName("", std::make_unique<EnterCallBack<TMainMenu>>(this, &TMainMenu::OnNameEntered), false);

    if (nameText_ != nullptr) {
        if (player == "default") {
            // Falls back to the text id itself when the string table gives an empty text.
            const std::string prompt = GetText("change_player").empty() ? "change_player" : GetText("change_player");
            // Text and encoding are both compared, so the model is touched only on a change. The
            // encoding matters on its own: a player whose display name equals the prompt has the
            // same text but still needs the switch from ANSI to UTF-8.
            if (nameText_->GetText() != prompt || nameText_->GetStyle().encoding != kAnsi) {
                nameText_->SetMode(kAnsi);
                nameText_->SetText(prompt);
            }
        } else {
            const std::string shown = GetUserDisplayName(player);
            if (nameText_->GetText() != shown || nameText_->GetStyle().encoding != kUtf8) {
                nameText_->SetMode(kUtf8);
                nameText_->SetText(shown);
            }
        }
    }

    // The start loads the whole location inside this update, and until it is done the screen
    // keeps the frame shown last. One update later that frame is the menu as it stands, not the
    // last faded picture of the mode dialog that asked for the start.
    if (startRequested_ && !startHeld_) {
        // With a request set before update 1, update 1 only raises startHeld_, the menu is drawn,
        // and update 2 takes the branch below and starts the game.
        startHeld_ = true;
    } else if (startRequested_) {
        // Both flags are cleared before StartGame, because that call may close this dialog, and a
        // flag left set would ask for the start again at the next update.
        startRequested_ = false;
        startHeld_ = false;
        // Forgets the finished state, so the next "play" goes straight to StartGame and does not
        // ask about a replay.
        if (settings != nullptr) settings->SetString("game_complete_" + player, "false");
        StartGame("yes");
        return;  // the menu scene, and this dialog, may be closing now
    }
    if (imageText_ != nullptr) imageText_->Update(seconds);
}

void TMainMenu::Draw() {
    DrawModels();
    if (!buttonsEnabled_) {
        buttonsEnabled_ = true;
        EnableButtons();
    }
}

void TMainMenu::DrawModels() {
    CAnimator& layers = GetLayers();
    if (nameText_ != nullptr) {
        // The turn of -pi/32, which is -5.625 degrees, lasts only for the render. The zero-second
        // update applies it to the model, and the block after Render sets the angle back to 0, so
        // the text is unturned outside drawing.
        nameText_->GetAngle().Set(static_cast<float>(-M_PI / 32.0));
        nameText_->Update(0.0f);
    }
    layers.Render();
    if (nameText_ != nullptr) {
        nameText_->GetAngle().Set(0.0f);
        nameText_->Update(0.0f);
    }
    if (imageText_ != nullptr) imageText_->Draw();
}

bool TMainMenu::OnMouseDown(const TPoint& point) {
    bool taken = false;
    // Stops at the first button that takes the press. The name zone is tried only when none did,
    // so a button overlapping the zone wins.
    for (const auto& button : GetButtons()) {
        if (button->OnMouseDown(point)) {
            taken = true;
            break;
        }
    }
    if (!taken && nameZone_.Contains(point.x, point.y)) OpenChoosePlayer();
    return true;
}

bool TMainMenu::OnMouseMove(const TPoint& point) {
    const bool inside = nameZone_.Contains(point.x, point.y);
    // Acts only when the pointer crosses the border of the zone, so the colour is set once on
    // entry and once on exit, not at each move.
    if (inside != hovering_) {
        hovering_ = inside;
        if (nameText_ != nullptr) nameText_->SetColor(inside ? TColor(255, 255, 255, 255) : TColor(115, 191, 249, 255));
    }
    TDialog::OnMouseMove(point);
    return false;
}

void TMainMenu::OnCommand(const std::string& name) {
    TSettings* settings = Settings();
    const std::string player = CurrentPlayer();
    // This holds for each command, "exit" included: without a chosen player none of them acts.
    if (settings == nullptr || player == "default") return;
    if (name == "play") {
        // The replay path runs through several methods: "yes" calls StartGame, which finds the
        // mode just emptied and opens the mode choice; its request brings Update to set
        // "game_complete_" to "false" and call StartGame again, now with a mode.
        if (settings->GetString("game_complete_" + player, "") == "true") {
            // A finished game starts over: the mode is asked again after "yes".
            settings->SetString("game_mode_" + player, "");
            // The answer is asked for on close, so StartGame opens the mode dialog only after this
            // question has gone.
            OpenConfirmMenu("replay_game", std::make_unique<EnterCallBack<TMainMenu>>(this, &TMainMenu::StartGame),
                            true);
        } else {
            StartGame("yes");
        }
    } else if (name == "options") {
        OpenOptions();
    } else if (name == "exit") {
        OpenConfirmMenu("quitconfirm", nullptr, false);
    } else if (name == "authors") {
        OpenCredits();
    }
}

bool TMainMenu::StartGame(const std::string& answer) {
    if (answer != "yes") return false;
    TSettings* settings = Settings();
    if (settings == nullptr) return false;
    const std::string player = settings->GetCurrentUser();
    const std::string mode = settings->GetString("game_mode_" + player, "");
    // No quest exists yet on this pass. True here means only that the start is under way; the mode
    // dialog brings the control back through SetStartRequested.
    if (mode.empty()) {
        OpenChooseMode(this);
        return true;
    }

    // The player's file is read for the first time here, after "0.set" was written.
    settings->SetGameStarted();
    settings->SaveDefault();
    settings->ProfileFileExists(player);
    settings->Reload();

    auto* quest = new CQuest();
    // The scene owns this dialog, so closing it may end this object. The code after this line uses
    // only locals, and must stay that way.
    if (scene_ != nullptr) CloseTopWindow(scene_);
    // The top window is looked up after the scene has closed. When it is a video window, the quest
    // is not shown here, but it is still loaded.
    if (DynamicCast<TVideoWindow>(GetTopOpenWindow()) == nullptr) ShowTopWindow(quest);
    quest->Load("start");

    // Written only when the player has no value yet, so an earlier choice survives. "expert" gives
    // "true", "relax" gives "false", and another mode leaves the value empty. The mode is the copy
    // read before Reload.
    if (settings->GetString("disable_tutor", "", player).empty()) {
        if (mode == "expert") settings->SetString("disable_tutor", "true", player);
        else if (mode == "relax") settings->SetString("disable_tutor", "false", player);
    }
    return true;
}

bool TMainMenu::OnNameEntered(const std::string& name) {
    TSettings* settings = Settings();
    // A name already in use is refused before anything is added, so the settings stay as they
    // were.
    if (settings == nullptr || !settings->IsUserNameFree(name)) return false;
    settings->AddUser(name);
    settings->SelectUser(name);
    return true;
}

// ---- The front-end dialogs -------------------------------------------------------------------

void OpenConfirmMenu(const std::string& page, std::unique_ptr<IActionCallBack> answer, bool answerOnClose) {
    TDialogFader* fader = NewMenuFader();
    auto confirm = std::make_unique<CConfirmMenu>(fader, page, std::move(answer));
    // Has to come before the move into AddPending, after which confirm is empty. The same order
    // holds in each opener: the dialog gets the raw fader pointer first, then the fader takes
    // ownership of the dialog.
    if (answerOnClose) confirm->SetAnswerOnClose();
    fader->AddPending(std::move(confirm));
    fader->Show();
}

void OpenInfo(const std::string& textId) {
    TDialogFader* fader = NewMenuFader();
    fader->AddPending(std::make_unique<CInfo>(fader, textId));
    fader->Show();
}

void OpenChooseMode(TMainMenu* menu) {
    TDialogFader* fader = NewMenuFader();
    // The menu is passed along so that the dialog can report the chosen mode through
    // SetStartRequested.
    fader->AddPending(std::make_unique<CChooseMode>(fader, menu));
    fader->Show();
}

void OpenOptions() {
    TDialogFader* fader = NewMenuFader();
    fader->AddPending(std::make_unique<COptions>(fader));
    fader->Show();
}

void OpenCredits() {
    TDialogFader* fader = NewMenuFader();
    fader->AddPending(std::make_unique<CCredits>(fader));
    fader->Show();
}

void OpenChoosePlayer() {
    TDialogFader* fader = NewMenuFader();
    fader->AddPending(std::make_unique<CChoosePlayer>(fader));
    fader->Show();
}

void OpenEnterName(const std::string& initialName, std::unique_ptr<IActionCallBack> answer, bool keepSuffix) {
    TDialogFader* fader = NewMenuFader();
    fader->AddPending(std::make_unique<CEnterName>(fader, initialName, std::move(answer), keepSuffix));
    fader->Show();
}
