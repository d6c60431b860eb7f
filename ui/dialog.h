// TDialog: a window built from a folder of the asset tree. The folder's "layers.xml" names the
// atlas whose layers become the dialog's sprite and text models, an optional "animator.xml" gives
// its animations, and the dialog takes the size of its first layer, centred on the 1280x768
// screen. Game code adds buttons by layer name and fills text layers from the string table; a
// click on a button arrives as OnCommand with the button's name.
//
// TFadedDialog: a dialog shown inside a dialog fader; it plays "open_kp" when it is made and
// again each time its fader begins to hide it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/base_effect.h"
#include "ui/button.h"
#include "ui/window.h"

class TAtlas;
class TDialogFader;

class TDialog : public TWindow {
public:
    // A full-screen dialog without atlas or layers: the caller sets them up.
    TDialog();
    // folder ends in "/".
    explicit TDialog(const std::string& folder);
    // Deletes the buttons, then the window.
    ~TDialog() override;

    // The layers, then every button.
    void Update(float seconds) override;
    // The buttons in order until one takes the press; a press inside a dialog never reaches the
    // windows behind it.
    bool OnMouseDown(const TPoint& point) override;
    // Every button (the click handlers run here); stops early when the window manager is gone.
    bool OnMouseUp(const TPoint& point) override;
    // Every button; then the cursor goes back to "default" unless it is "none". True when a
    // button took the move.
    bool OnMouseMove(const TPoint& point) override;

    // Nothing here; subclasses compare the name with their buttons' names.
    virtual void OnCommand(const std::string& name);
    // Called by the dialog fader after it closed itself at the end of its hide.
    virtual void OnFilmEnd() {}
    // Called by the dialog fader when it begins to hide the dialog.
    virtual void OnShow() {}

    // A button on the layer model (the button's name when empty) with the picture image (the
    // button's name when empty) from the dialog's atlas when it has that item, else from the
    // shared "buttons/" atlas. With sound letters and names, a sound button. A caption from the
    // string table (key caption, else the button's name) when the table has a text for it.
    void AddButton(const std::string& name, const std::string& model = "", const std::string& image = "",
                   const std::string& caption = "", const std::string& soundKinds = "",
                   const std::vector<std::string>* sounds = nullptr);
    // The text layer shows the string table's text of the key (the key itself when absent),
    // wrapped in "<b>" and "<i>" when asked, in a copy of the named style sized to the layer.
    void SetLayerText(const std::string& model, const std::string& key, bool bold, bool italic,
                      const std::string& style = "", int encoding = 1);
    // The same with the text as given.
    void SetLayerTextLiteral(const std::string& model, const std::string& text, bool bold, bool italic,
                             const std::string& style = "", int encoding = 1);

    void EnableButtons();
    void DisableButtons();
    // Appends a button made elsewhere (a row of a list); the dialog owns it from now on.
    IButton* AdoptButton(std::unique_ptr<IButton> button);
    // Takes the button out of the list and deletes it; nothing when it is not in the list.
    void DeleteButton(const IButton* button);

    TAtlas* GetAtlas() const { return atlas_; }
    void SetAtlas(TAtlas* atlas) { atlas_ = atlas; }
    const std::vector<std::unique_ptr<IButton>>& GetButtons() const { return buttons_; }
    // The first button of that name, or null.
    IButton* FindButton(const std::string& name) const;

private:
    void ApplyLayerText(const std::string& model, std::string text, bool bold, bool italic,
                        const std::string& style, int encoding);

    TAtlas* atlas_ = nullptr;  // not owned: the resource manager keeps atlases
    std::vector<std::unique_ptr<IButton>> buttons_;
};

class TFadedDialog : public TDialog {
public:
    ENGINE_TYPE(TFadedDialog, TDialog)
    // Starts "open_kp".
    TFadedDialog(TDialogFader* owner, const std::string& folder);
    // Deletes the effects, then the dialog.
    ~TFadedDialog() override;

    // The dialog's update, then the effects: the first finished one is deleted and the walk
    // ends (one per frame; during a render-to-texture pass finished effects are kept); the
    // others are updated, and the walk ends when an update changed the list.
    void Update(float seconds) override;
    // Plays "open_kp" again.
    void OnShow() override;

    TDialogFader* GetOwner() const { return owner_; }
    const std::vector<std::unique_ptr<CBaseEffect>>& GetEffects() const { return effects_; }

private:
    TDialogFader* owner_;
    std::vector<std::unique_ptr<CBaseEffect>> effects_;
};
