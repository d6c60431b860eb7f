// TTextCaret: turns a text model into a one-line edit field. It keeps an insertion point in the
// text (counted in UTF-16 units of the text as the model's encoding reads it), edits the text on
// typed characters and on Backspace, Delete, Left, Right, Home and End, and draws a blinking vertical line
// at the insertion point with a D3DX line object: shown for a second after each key, then hidden
// and shown in turn every second.
//
// At most one caret exists at a time; GetCurrent names it, so that the renderer can release its
// line before a device reset (the next Update creates it again and puts the insertion point at
// the end of the text).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/rect.h"

struct ID3DXLine;
class CText;

class TTextCaret {
public:
    // Where a point of the text's coordinates lies on the screen: the window the text is edited
    // in gives its own mapping. Empty: the text's coordinates are the screen's.
    using Placement = std::function<TPoint(const TPoint&)>;

    // Over the text model, placed by the mapping; becomes the current caret and creates its line.
    TTextCaret(Placement placement, CText* text);
    ~TTextCaret();
    TTextCaret(const TTextCaret&) = delete;
    TTextCaret& operator=(const TTextCaret&) = delete;

    static TTextCaret* GetCurrent();

    // The line on the renderer's device; the line height from the text's face (10 when it has
    // none yet); the insertion point at the end of the text.
    void CreateLine();
    void ReleaseLine();
    // Releases the line and stops being the current caret.
    void Destroy();

    // 8 Backspace, 35 End, 36 Home, 37 Left, 39 Right, 46 Delete: handled (true); every other
    // key: false.
    bool HandleKey(int virtualKey);
    // Inserts the first UTF-16 unit of the string at the insertion point.
    void InsertText(const std::u16string& text);

    void Update(float dt);
    // The line, in device pixels (the viewport's corner added), when visible.
    void Draw();

    // Test and caller views.
    int GetCaret() const { return caret_; }
    int GetX() const { return x_; }
    int GetY() const { return y_; }
    int GetLineHeight() const { return lineHeight_; }
    bool IsVisible() const { return visible_; }
    bool IsLineCreated() const { return lineCreated_; }

private:
    void MoveLeft();
    void MoveRight();
    // The insertion point before the unit at the position (0: the line's start; the length: its
    // end).
    void MoveTo(int position);
    void DeleteBack();
    void DeleteForward();
    // The laid-out width of the one character at the position, rendered alone with the text's
    // style in a 20-pixel-wide box.
    int CharWidth(int position) const;
    int WidthBefore(int position) const;
    // Places the line: the text is centred on its position, offset is the width before the point.
    void SetPixelOffset(int offset);
    std::u16string WideText() const;
    void SetWideText(const std::u16string& text);
    void ShowNow();

    ID3DXLine* line_ = nullptr;  // released through its own reference count
    std::uint32_t colour_ = 0xFFFFFFFFu;
    int lineHeight_ = 10;
    int x_ = 0;
    int y_ = 0;
    bool visible_ = true;
    CText* text_;
    Placement placement_;
    // The insertion point, 0 to the text's length; the character before it is caret_ - 1.
    int caret_ = 0;
    bool lineCreated_ = false;
    float blinkTime_ = 0.0f;
};
