/*
 * Lays a text out with a suitable face and draws it into a texture. TFont::RenderText picks the
 * face: it starts at the size closest to the style's, steps down until a layout fits the box, and
 * with auto size steps up while larger ones fit. Each try is a fresh TTextLayout, which splits the
 * text into words, breaks lines, aligns them and builds the glyph quads. The layout that fits goes
 * to DrawToTexture, and its measured size is written back into the style.
 */
#include "media/text_layout.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "foundation/renderer.h"
#include "media/font.h"
#include "media/texture.h"
#include "platform/win32_files.h"

// Spacing counts tenths of the face height: 20 with spacing 5 gives 30. The factor is rounded to a
// float first and the sum is cut, so height 10 with spacing 7 gives 16, not 17.
int LineHeightOf(int faceHeight, int spacing) {
    const float factor = static_cast<float>(spacing * 0.1);
    const double h = faceHeight;
    return static_cast<int>(h + h * static_cast<double>(factor));
}

// ---- TGlyphQuad --------------------------------------------------------------------------------

TGlyphQuad::TGlyphQuad(int x, int y, const TFontGlyph& glyph, TColor color) : vertices_(buffer_.GetVertices()) {
    // vertices_ is initialised from buffer_, which works because buffer_ is declared before it in
    // the class.
    if (vertices_ == nullptr) return;
    const auto left = static_cast<float>(x);
    const auto top = static_cast<float>(y);
    const auto right = static_cast<float>(x + glyph.advance);
    const auto bottom = static_cast<float>(y + glyph.height);
    vertices_[0] = TVertex(left, bottom, 0.0f, color, glyph.uLeft, glyph.vBottom);
    vertices_[1] = TVertex(left, top, 0.0f, color, glyph.uLeft, glyph.vTop);
    vertices_[2] = TVertex(right, bottom, 0.0f, color, glyph.uRight, glyph.vBottom);
    vertices_[3] = TVertex(right, top, 0.0f, color, glyph.uRight, glyph.vTop);
}

void TGlyphQuad::Draw() {
    if (TRenderer* renderer = GetRenderer()) renderer->SetFilter(0);
    buffer_.Draw(1, 0, 2);
}

// ---- TTextLayout -------------------------------------------------------------------------------

namespace {

constexpr int kSmallestSide = 16;
constexpr int kLargestSide = 2048;

// A side equal to a power of two moves on to the next one: 15 gives 16, 16 gives 32, 100 gives
// 128. The doubling stops at 2048, even for a larger box.
int TextureSide(int boxSide) {
    int side = kSmallestSide;
    while (side < kLargestSide && boxSide >= side) side *= 2;
    return side;
}

bool IsOneSpace(const TTextLayout::SWord& word) { return word.characters == u" "; }

}  // namespace

TTextLayout::TTextLayout(const TTextStyle& source)
    : textureWidth(TextureSide(source.width)),
      textureHeight(TextureSide(source.height)),
      boxWidth(source.width),
      boxHeight(source.height),
      wrap(source.wrap),
      style(source) {
    originX = (textureWidth - boxWidth) / 2;
    originY = (textureHeight - boxHeight) / 2;
    penX = originX;
    penY = originY;
}

// An ordinary word cannot be mistaken for a break, because the tokeniser takes no other "<" into a
// word.
bool TTextLayout::IsLineBreak(const SWord& word) { return word.characters == u"<br>"; }

std::int16_t TTextLayout::MeasureWord(const SWord& word, const TFontFace& face) {
    int width = 0;
    for (char16_t unit : word.characters) {
        if (const TFontGlyph* glyph = face.FindGlyph(unit)) width += glyph->advance;
    }
    return static_cast<std::int16_t>(width);
}

void TTextLayout::DropLeadingSpaces(SLine& line) {
    auto firstKept = std::find_if(line.begin(), line.end(), [](const SLineEntry& e) { return !IsOneSpace(*e.word); });
    line.erase(line.begin(), firstKept);
}

bool TTextLayout::Layout(const char16_t* text, int length, const TFontFace& face) {
    // Tokenising. The terminating NUL is not taken into a word: no face draws it.
    auto at = [&](int i) -> char16_t { return i <= length ? text[i] : u'\0'; };
    // resultWidth and lineStartedByBreak are not reset here: a layout object serves one call, and
    // LayoutText makes a new one for each try.
    words.clear();
    lines.clear();
    glyphQuads.clear();
    words.emplace_back();
    SWord* current = &words.back();
    auto startWord = [&] {
        words.emplace_back();
        current = &words.back();
    };
    for (int i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit == u'<') {
            if (at(i + 1) == u'b' && at(i + 2) == u'r' && at(i + 3) == u'>' && i + 3 < length) {
                if (!current->characters.empty()) startWord();
                current->characters += u"<br>";
                startWord();
                i += 3;
            } else if (at(i + 1) == u't' && at(i + 2) == u'>' && i + 2 < length) {
                // Joined to the current word without a split, so "a<t>b" is a single word and a
                // line cannot break inside it.
                current->characters += u"  ";
                i += 2;
            }
            // Any other "<" is dropped.
            continue;
        }
        // A space becomes a word of its own, where a line may break: "ab cd" gives "ab", " " and
        // "cd". The last unit of the text is excepted, so "ab " stays one word.
        if (unit == u' ' && i != length - 1) {
            if (!current->characters.empty()) startWord();
            current->characters += u' ';
            startWord();
            continue;
        }
        current->characters += unit;
    }

    // Line breaking.
    const int lineHeight = LineHeightOf(face.GetHeight(), style.spacing);
    int x = 0;
    int y = lineHeight;
    lines.emplace_back();
    for (SWord& word : words) {
        if (IsLineBreak(word)) {
            resultWidth = std::max(resultWidth, x);
            lines.emplace_back();
            x = 0;
            y += lineHeight;
            lineStartedByBreak = true;
            if (y > boxHeight) return false;
            continue;
        }
        const int width = MeasureWord(word, face);
        word.width = width;
        // With wrap and a box of 100, words of 60, 10 and 50 reach 70, and the third would make
        // 120: it opens a new line with x at 50, and resultWidth takes the 70, space included. A
        // word wider than the whole box fails, as a wrap cannot help it.
        if (x + width > boxWidth) {
            if (!wrap || width > boxWidth) return false;
            // The flag tells how the line being closed began. After a wrap its opening spaces go;
            // at the start of the text or after "<br>" they stay.
            if (!lineStartedByBreak) DropLeadingSpaces(lines.back());
            lineStartedByBreak = false;
            resultWidth = std::max(resultWidth, x);
            lines.emplace_back();
            lines.back().push_back({&word, width});
            x = width;
            y += lineHeight;
            if (y > boxHeight) return false;
            continue;
        }
        x += width;
        lines.back().push_back({&word, width});
    }
    if (!lineStartedByBreak) DropLeadingSpaces(lines.back());
    resultWidth = std::max(resultWidth, x);
    resultHeight = y;

    // Placing.
    const auto total = static_cast<std::int16_t>(static_cast<int>(lines.size()) * lineHeight);
    // For a box 60 high and two lines of 20, the pen starts 0, 20 or 10 below the box's top for
    // cases 0, 2 and the default. A single line of 20 in a box 10 high gives -5 when centred, so
    // it sticks out evenly above and below.
    switch (style.alignY) {
        case 0: penY = originY; break;
        case 2: penY = originY + boxHeight - total; break;
        default: penY = originY + (boxHeight - total) / 2; break;
    }
    for (const SLine& line : lines) PlaceLine(line, face, lineHeight);
    return true;
}

// The width is summed from the entries left after leading spaces were dropped, so those do not
// shift the alignment. Lines must come in order, since penY is carried from one to the next.
void TTextLayout::PlaceLine(const SLine& line, const TFontFace& face, int lineHeight) {
    int width = 0;
    for (const SLineEntry& entry : line) width += entry.width;
    switch (style.alignX) {
        case 0: penX = originX; break;
        case 2: penX = originX + boxWidth - width; break;
        default: penX = originX + (boxWidth - width) / 2; break;
    }
    for (const SLineEntry& entry : line) {
        for (char16_t unit : entry.word->characters) {
            const TFontGlyph* glyph = face.FindGlyph(unit);
            if (glyph == nullptr) continue;
            glyphQuads.push_back(std::make_unique<TGlyphQuad>(penX, penY, *glyph, style.color));
            penX += glyph->advance;
        }
    }
    penY += lineHeight;
}

void TTextLayout::Draw() {
    for (const auto& quad : glyphQuads) quad->Draw();
}

// ---- Layout and drawing with a face ------------------------------------------------------------

std::unique_ptr<TTextLayout> TFontFace::LayoutText(const std::string& text, const TTextStyle& style) {
    // A device reset also gives null, which the caller cannot tell from a text that does not fit.
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->IsResetting()) return nullptr;
    auto layout = std::make_unique<TTextLayout>(style);
    const std::u16string wide = style.encoding == 2 ? Windows1252ToWide(text) : Utf8ToWide(text);
    const std::size_t end = wide.find(u'\0');
    const int length = static_cast<int>(end == std::u16string::npos ? wide.size() : end);
    if (!layout->Layout(wide.c_str(), length, *this)) return nullptr;
    return layout;
}

void TFontFace::DrawToTexture(const std::string& text, TSafePointer<TTexture*>& texture, TTextLayout& layout) {
    GetPicture();
    if (text.empty() && !texture.IsValid()) return;
    const std::string name = layout.style.textureId == "auto" ? text : layout.style.textureId;
    // Each size query fetches the texture just before it (a fetch carries the used rectangle).
    if (texture.Get() == nullptr || texture.Get()->GetWidth() != layout.textureWidth ||
        texture.Get()->GetHeight() != layout.textureHeight ||
        texture.Get()->GetSafePointerInterface().GetPointerCount() > 1) {
        // A texture is kept only when its sides match the layout and no second safe pointer holds
        // it; drawing over a shared one would change what the other holder shows.
        texture = CreateTexture(layout.textureWidth, layout.textureHeight, TTexture::kRenderTarget, name);
        if (TTexture* created = texture.Get()) created->SetFlags(TTexture::kTextTexture);
    }
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr || !renderer->BeginRenderToTexture(texture)) return;
    renderer->PushState();
    const TMatrix projection = renderer->GetTransform(0);
    const TMatrix view = renderer->GetTransform(1);
    TMatrix world = renderer->GetTransform(2);
    // Here spacing is a plain shift of the whole text along y, unlike in LineHeightOf, where it
    // counts tenths of the face height.
    world.Translate(0.0f, static_cast<float>(layout.style.spacing));
    renderer->SetTransforms(projection, view, world);
    // Without its picture a face draws nothing: the target stays cleared. The picture is
    // fetched again right before binding so that its used rectangle is the one bound.
    TTexture* picture = GetPicture();
    if (picture != nullptr && picture->HasFlags(TTexture::kLoaded)) {
        picture->Bind();
        layout.Draw();
    }
    renderer->PopState();
    renderer->EndRenderToTexture();
}

// ---- Choosing the face -------------------------------------------------------------------------

void TFont::RenderText(TSafePointer<TTexture*>& texture, const std::string& text, TTextStyle& style) {
    if (sizes_.empty()) return;
    const std::int32_t largest = *sizes_.rbegin();
    if (style.size > largest) style.size = static_cast<std::int16_t>(largest);

    // The closest key; on a tie the smaller one, as keys are tried in ascending order.
    auto first = sizes_.begin();
    long long bestDifference = -1;
    for (auto it = sizes_.begin(); it != sizes_.end(); ++it) {
        // With sizes 12, 16 and 20 and a style size of 14 the differences are 2, 2 and 6, and 12
        // is kept.
        const long long difference = std::llabs(static_cast<long long>(*it) - style.size);
        if (bestDifference < 0 || difference < bestDifference) {
            bestDifference = difference;
            first = it;
        }
    }

    // Shrinking until a face fits.
    auto chosen = first;
    std::unique_ptr<TTextLayout> layout;
    for (;;) {
        // Every key in sizes_ needs its face in faces_, since at() throws for a missing one.
        layout = faces_.at(*chosen)->LayoutText(text, style);
        if (layout) break;
        // Not even the smallest face fits: the texture and the measured sizes keep their earlier
        // values.
        if (chosen == sizes_.begin()) return;
        --chosen;
    }
    style.faceHeight = faces_.at(*chosen)->GetHeight();

    // Growing while larger faces fit.
    if (style.autoSize && chosen == first) {
        // Tried only when the first choice fitted; had it been shrunk, the next face up would
        // already have failed.
        for (auto next = std::next(chosen); next != sizes_.end(); ++next) {
            std::unique_ptr<TTextLayout> larger = faces_.at(*next)->LayoutText(text, style);
            if (!larger) break;
            layout = std::move(larger);
            chosen = next;
        }
        style.faceHeight = faces_.at(*chosen)->GetHeight();
    }

    faces_.at(*chosen)->DrawToTexture(text, texture, *layout);
    // The measured size travels back in the style, where CText::GetStyleOffset reads it and the
    // caret takes its placement from it.
    style.textWidth = static_cast<std::int16_t>(layout->resultWidth);
    style.textHeight = static_cast<std::int16_t>(layout->resultHeight);
}
