// CChoosePlayer: the player list of the front end. It shows the players of the settings store
// as rows (TUserLabel), lets the player pick one, create one (at most five), rename one and
// delete one, and makes the chosen one current on "ok". New players and deletions reach the
// store at once; renames and the choice of the current player only on "ok", so Esc leaves them
// undone.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "ui/button.h"
#include "ui/dialog.h"

class CChoosePlayer;

// One row of the list: the player's display name on "player_name_textback" of the shared
// buttons atlas. Its button name is the full player name followed by "|user".
class TUserLabel : public CButton<CChoosePlayer> {
public:
    ENGINE_TYPE(TUserLabel, CButton<CChoosePlayer>)
    TUserLabel(CChoosePlayer* owner, const std::string& fullName);

    // Ignored while selected.
    bool OnMouseDown(const TPoint& point) override;
    // No hover while selected.
    bool OnMouseMove(const TPoint& point) override;
    // A release on the row shows it pressed and reports its name.
    bool OnMouseUp(const TPoint& point) override;
    // The caption again, then the button.
    void Update(float seconds) override;

    // Caption and button name of another player.
    void SetPlayerName(const std::string& fullName);
    // The full player name (the button name without "|user").
    std::string GetPlayerName() const;
    // A selected row shows its pressed picture.
    void SetSelected(bool selected);
    bool IsSelected() const { return selected_; }

private:
    void ApplyCaption();
    bool selected_ = false;
};

class CChoosePlayer : public TFadedDialog {
public:
    ENGINE_TYPE(CChoosePlayer, TFadedDialog)
    static constexpr std::size_t kMaxPlayers = 5;

    // Adds itself to the fader; one row per player of "users", the current player selected.
    explicit CChoosePlayer(TDialogFader* owner);

    // The window, then every row.
    void Draw() override;
    // While this dialog's fader is on top: Enter acts as "ok", Esc hides without applying.
    bool OnKeyDown(int key) override;
    // "ok", "edit", "new", "delete", and a row's name.
    void OnCommand(const std::string& name) override;

    // The name-entry answers: a new player, the selected row renamed.
    bool OnNewName(const std::string& fullName);
    bool OnEditName(const std::string& fullName);
    // The delete question's answer (only "yes" arrives): the selected player goes at once.
    bool OnDeleteConfirmed(const std::string& answer);
    // Whether the display name is free, counting the pending renames.
    bool IsNameFree(const std::string& fullName) const;

    const std::vector<TUserLabel*>& GetRows() const { return rows_; }
    const std::string& GetSelectedName() const { return selected_; }
    const std::map<std::string, std::string>& GetPendingRenames() const { return renames_; }
    const TRect& GetRowBox() const { return rowBox_; }
    const TPoint& GetRowOrigin() const { return rowOrigin_; }

private:
    void AddRow(const std::string& fullName);
    void Select(TUserLabel* row);
    void LayoutRows();
    TUserLabel* SelectedRow() const;

    std::vector<TUserLabel*> rows_;  // owned by the dialog's button list
    TRect rowBox_{0, 0, 0, 0};
    TPoint rowOrigin_{0, 0};
    std::string selected_ = "default";
    std::map<std::string, std::string> renames_;
};
