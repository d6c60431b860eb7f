/*
 * Fills the player list from one stored string and turns row clicks, buttons and the Enter key
 * into command names that OnCommand dispatches. The name-entry and confirmation windows it opens
 * answer later, through callbacks into OnNewName, OnEditName and OnDeleteConfirmed. New players
 * and deletions go straight to the settings store, while renames wait in a map from stored name to
 * new name until "ok". The rows and the selection therefore speak the new names and the store the
 * former ones, so row, selection and map have to change together.
 */
#include "screens/choose_player.h"

#include "foundation/settings.h"
#include "media/atlas.h"
#include "platform/win32_window.h"
#include "screens/main_menu.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

namespace {

const char* const kFolder = "assets/dialogs/change_player/";
const char* const kButtonsFolder = "assets/buttons/";
// Keeps row commands apart from button commands: a player called "ok" sends "ok|user", which
// OnCommand cannot take for the button.
const char* const kRowSuffix = "|user";
// Player names are shown as UTF-8 (any CText encoding but 2, the ANSI code page).
constexpr int kUtf8 = 1;

// The static vector is built on the first call and lives on, so the pointer to it that the dialog
// hands to its buttons stays valid.
const std::vector<std::string>& ButtonSounds() {
    static const std::vector<std::string> sounds = {"button_over", "button_click"};
    return sounds;
}

// Cuts at the first suffix, so "Ann|user" gives "Ann"; a name without the suffix comes back whole.
std::string WithoutRowSuffix(const std::string& name) {
    const std::size_t at = name.find(kRowSuffix);
    return at == std::string::npos ? name : name.substr(0, at);
}

}  // namespace

// ---- TUserLabel ------------------------------------------------------------------------------

TUserLabel::TUserLabel(CChoosePlayer* owner, const std::string& fullName)
    : CButton<CChoosePlayer>(owner, FindAtlas(kButtonsFolder), fullName + kRowSuffix, "player_name_textback", false,
                             "") {
    SetSounds("MU", ButtonSounds());
    SetHandler(&CChoosePlayer::OnCommand);
    ApplyCaption();
}

void TUserLabel::ApplyCaption() {
    SetCaption(GetUserDisplayName(GetPlayerName()), "Minion_Pro", 0.75f, 28.0f, TColor(255, 255, 255, 255), kUtf8);
}

bool TUserLabel::OnMouseDown(const TPoint& point) {
    // The base button does not see the press, so its own press handling leaves the picture that
    // marks the selection alone.
    if (selected_) return false;
    return CButton<CChoosePlayer>::OnMouseDown(point);
}

bool TUserLabel::OnMouseMove(const TPoint& point) {
    if (selected_) return false;
    return CButton<CChoosePlayer>::OnMouseMove(point);
}

bool TUserLabel::OnMouseUp(const TPoint& point) {
    // Neither an earlier press nor the selection is asked for: a release over an enabled row is
    // enough to count as a click.
    if (IsDisabled() || !HitTest(point)) return false;
    ShowPicture(GetPressedPicture());
    OnClick();
    // The handler may delete this row: it gets its own copy of the name.
    CChoosePlayer* owner = GetOwner();
    const std::string name = name_;
    if (owner != nullptr) owner->OnCommand(name);
    return true;
}

void TUserLabel::Update(float seconds) {
    ApplyCaption();
    CButton<CChoosePlayer>::Update(seconds);
}

void TUserLabel::SetPlayerName(const std::string& fullName) {
    // The button name is also the command that OnMouseUp sends, so from here on a click reports
    // the new player.
    name_ = fullName + kRowSuffix;
    ApplyCaption();
}

std::string TUserLabel::GetPlayerName() const { return WithoutRowSuffix(name_); }

void TUserLabel::SetSelected(bool selected) {
    selected_ = selected;
    ShowPicture(selected ? GetPressedPicture() : GetNormalPicture());
}

// ---- CChoosePlayer ---------------------------------------------------------------------------

CChoosePlayer::CChoosePlayer(TDialogFader* owner) : TFadedDialog(owner, kFolder) {
    for (const char* button : {"ok", "edit", "new", "delete"})
        AddButton(button, std::string("_") + button, "default", button, "MU", &ButtonSounds());
    SetLayerText("_$caption", "chooseplayer", false, false, "captions");

    if (TAtlas* atlas = GetAtlas()) {
        const TAtlasLayer* row = atlas->FindLayer("_player");
        const TAtlasLayer* background = atlas->FindLayer("background");
        // The "_player" layer is the pattern for the rows: its height sets their spacing and its
        // corner the place of row 0, taken relative to "background" when there is one. A layer at
        // x 300 over a background at x 200 starts the rows at x 100.
        if (row != nullptr) {
            rowBox_ = row->rect;
            rowOrigin_ = TPoint(row->rect.left, row->rect.top);
            if (background != nullptr)
                rowOrigin_ = TPoint(row->rect.left - background->rect.left, row->rect.top - background->rect.top);
        }
    }

    TSettings* settings = GetSettings();
    // Without a settings store the list stays empty and the selection keeps its initial "default".
    if (settings == nullptr) return;
    const std::string users = settings->GetString("users", "");
    // ";name1;name2;": every piece between two ";" after the leading one.
    std::size_t start = 1;
    // For ";Ann;Bob;" start 1 and end 4 give "Ann", start 5 and end 8 give "Bob", and start 9
    // equals the length and ends the loop. Empty pieces are skipped, and a last piece without its
    // closing ";" is dropped.
    while (start < users.size()) {
        const std::size_t end = users.find(';', start);
        if (end == std::string::npos) break;
        if (end > start) AddRow(users.substr(start, end - start));
        start = end + 1;
    }
    const std::string current = settings->GetCurrentUser();
    for (TUserLabel* row : rows_) {
        // When no row matches the current user, none is marked and the selection stays "default".
        if (row->GetPlayerName() == current) Select(row);
    }
}

void CChoosePlayer::AddRow(const std::string& fullName) {
    // The dialog's button list owns the row and rows_ only points into it, so a row has to leave
    // rows_ before DeleteButton destroys it.
    auto* row = static_cast<TUserLabel*>(AdoptButton(std::make_unique<TUserLabel>(this, fullName)));
    rows_.push_back(row);
    LayoutRows();
}

void CChoosePlayer::LayoutRows() {
    // Row k lies k times the box height plus 10 below the first: a height of 40 gives offsets 0,
    // 50 and 100. Running this again after a deletion closes the gap.
    for (std::size_t k = 0; k < rows_.size(); ++k)
        rows_[k]->SetPosition(rowOrigin_.x, rowOrigin_.y + (rowBox_.Height() + 10) * static_cast<int>(k));
}

// Keeps at most one row marked. Null clears the selection and sets the name "default", which is
// what the store is given once no player is left.
void CChoosePlayer::Select(TUserLabel* row) {
    for (TUserLabel* other : rows_) {
        if (other != row && other->IsSelected()) other->SetSelected(false);
    }
    if (row == nullptr) {
        selected_ = "default";
        return;
    }
    row->SetSelected(true);
    selected_ = row->GetPlayerName();
}

TUserLabel* CChoosePlayer::SelectedRow() const {
    // The search goes by name, so selected_ has to follow each rename of the selected row;
    // otherwise "edit" and "delete" would find no row and do nothing.
    for (TUserLabel* row : rows_) {
        if (row->GetPlayerName() == selected_) return row;
    }
    return nullptr;
}

void CChoosePlayer::Draw() {
    TWindow::Draw();
    for (TUserLabel* row : rows_) row->Draw();
}

bool CChoosePlayer::OnKeyDown(int key) {
    TDialogFader* owner = GetOwner();
    // The answer is true in every case, but while another fader is on top the key has no effect
    // here, so Enter in a window above does not also confirm the list.
    if (owner == nullptr || GetTopWindowFader() != owner) return true;
    if (key == VK_RETURN) OnCommand("ok");
    else if (key == VK_ESCAPE) owner->RequestHide();
    return true;
}

void CChoosePlayer::OnCommand(const std::string& name) {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return;
    if (name == "ok") {
        // In ascending order of the former names (the map's order).
        for (const auto& [former, renamed] : renames_) settings->RenameUser(former, renamed);
        renames_.clear();
        // The selection already uses the new name of a renamed player, so the renames have to
        // reach the store before this. A choice that is current already is not selected again.
        if (settings->GetCurrentUser() != selected_) settings->SelectUser(selected_);
        if (GetOwner() != nullptr) GetOwner()->RequestHide();
    } else if (name == "edit") {
        if (SelectedRow() != nullptr)
            OpenEnterName(selected_, std::make_unique<EnterCallBack<CChoosePlayer>>(this, &CChoosePlayer::OnEditName),
                          true);
    } else if (name == "new") {
        // With 4 rows the entry window opens, with 5 the command does nothing. OnNewName relies on
        // this check and does not repeat it.
        if (rows_.size() < kMaxPlayers)
            OpenEnterName("", std::make_unique<EnterCallBack<CChoosePlayer>>(this, &CChoosePlayer::OnNewName), false);
    } else if (name == "delete") {
        if (SelectedRow() != nullptr)
            OpenConfirmMenu("deleteconfirm",
                            std::make_unique<EnterCallBack<CChoosePlayer>>(this, &CChoosePlayer::OnDeleteConfirmed),
                            false);
    } else if (name.find(kRowSuffix) != std::string::npos) {
        const std::string player = WithoutRowSuffix(name);
        for (TUserLabel* row : rows_) {
            if (row->GetPlayerName() == player) Select(row);
        }
    }
}

// Compares display names, and the order of the steps decides. With Ann waiting to become Eve,
// "Eve" is taken and "Ann" is free although the store still lists her. If Bob then waits to become
// Ann, "Ann" is both a former and a new name, and the first loop rightly answers that it is taken.
bool CChoosePlayer::IsNameFree(const std::string& fullName) const {
    const std::string shown = GetUserDisplayName(fullName);
    // A pending rename takes its new display name and frees its former one.
    for (const auto& entry : renames_) {
        if (GetUserDisplayName(entry.second) == shown) return false;
    }
    for (const auto& entry : renames_) {
        if (GetUserDisplayName(entry.first) == shown) return true;
    }
    TSettings* settings = GetSettings();
    return settings != nullptr && settings->IsUserNameFree(fullName);
}

bool CChoosePlayer::OnNewName(const std::string& fullName) {
    TSettings* settings = GetSettings();
    // A refused name leaves the store, the rows and the selection as they were.
    if (settings == nullptr || !IsNameFree(fullName)) return false;
    settings->AddUser(fullName);
    AddRow(fullName);
    Select(rows_.back());
    return true;
}

bool CChoosePlayer::OnEditName(const std::string& fullName) {
    TUserLabel* row = SelectedRow();
    if (row == nullptr) return false;
    // An unchanged name skips the check, because the player's own entry would make it look taken.
    if (fullName != selected_ && !IsNameFree(fullName)) return false;
    row->SetPlayerName(fullName);
    std::string former = selected_;
    // A second rename replaces the first: Ann to Eve and then Eve to Zoe leaves the single entry
    // Ann to Zoe, which starts from the name the store knows. Going back to Ann leaves no entry at
    // all.
    for (auto it = renames_.begin(); it != renames_.end(); ++it) {
        if (it->second == selected_) {
            former = it->first;
            renames_.erase(it);
            break;
        }
    }
    if (former != fullName) renames_[former] = fullName;
    selected_ = fullName;
    return true;
}

bool CChoosePlayer::OnDeleteConfirmed(const std::string&) {
    TSettings* settings = GetSettings();
    TUserLabel* row = SelectedRow();
    if (settings == nullptr || row == nullptr) return true;
    // The row comes from rows_ itself, so the search is sure to end.
    std::size_t index = 0;
    while (rows_[index] != row) ++index;

    // The row below takes over, else the one above: of A, B and C, deleting B selects C and
    // deleting C selects B. The choice is made before the erase shifts the indexes.
    TUserLabel* next = index + 1 < rows_.size() ? rows_[index + 1] : index > 0 ? rows_[index - 1] : nullptr;
    // A copy, because the name is still needed after the row has left the list.
    std::string deleted = row->GetPlayerName();
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    Select(next);

    for (auto it = renames_.begin(); it != renames_.end(); ++it) {
        if (it->second == deleted) {
            deleted = it->first;  // the store still knows the player by its former name
            renames_.erase(it);
            break;
        }
    }
    // Asked before the deletion, while the store still has the player.
    const bool wasCurrent = settings->GetCurrentUser() == deleted;
    settings->DeleteUser(deleted);
    // By now the row is out of rows_ and the selection has moved on, so neither refers to the
    // destroyed button.
    DeleteButton(row);
    // The game never plays on with a deleted profile: the new selection (or "default") takes
    // over at once, whether the list is then left with "ok" or with Esc.
    if (wasCurrent) {
        std::string successor = selected_;
        for (const auto& [former, renamed] : renames_) {
            if (renamed == successor) successor = former;
        }
        settings->SelectUser(successor);
    }
    LayoutRows();
    return true;
}
