/*
 * Draws a labelled box whose look comes from two independent flags, selection and suggestion. A
 * suggestion takes precedence: selecting or idling meanwhile changes only the flag, and ending the
 * suggestion picks the look from it.
 */
#include "select/ChordItem.h"

#include "util/CommonUtil.h"

const QColor ChordItem::IDLE_COLOR(160, 160, 160, 255);
const QColor ChordItem::SELECT_COLOR(255, 255, 255, 255);
const QColor ChordItem::SUGGEST_COLOR(0, 127, 0, 255);

ChordItem::ChordItem()
    : _text("fonts/FreeSans.ttf")
    , _box(ITEM_WIDTH, ITEM_HEIGHT, 3)
    , _selected(false)
    , _suggested(false)
{
    initialize();
}

ChordItem::~ChordItem() = default;

void ChordItem::initialize()
{
    _text.setFontSize(FONT_SIZE);
    _text.setText("text");
    _text.translate(1, 1, 3);
    _text.emission(1.0f);
    _text.color(16, 16, 16, 255);

    showLook(IDLE_COLOR, 0.5f);
    _box.shininess(10.0f);
    _box.specular(0.0f);
}

void ChordItem::setText(std::string& text)
{
    _text.setText(text);
    // From 1 to 19 at most: within the box, clear of the cursor.
    unsigned int size = FONT_SIZE;
    // Starts from full size each time, so a short text after a long one grows back. The limit is
    // 18 units; sizes 5, 4 and 3 are tried in turn, and 3 stays even when the text is still too
    // wide.
    _text.setFontSize(size);
    while (size > SMALLEST_FONT_SIZE && _text.width() > static_cast<float>(ITEM_WIDTH - 2))
        _text.setFontSize(--size);
}

void ChordItem::select()
{
    _selected = true;
    if (!_suggested)
        showLook(SELECT_COLOR, 1.0f);
}

void ChordItem::idle()
{
    _selected = false;
    if (!_suggested)
        showLook(IDLE_COLOR, 0.5f);
}

void ChordItem::suggest(float strength)
{
    // The tint is mixed from the selection's colour, so a change of selection during a glow shows
    // at the next call.
    const QColor& base = _selected ? SELECT_COLOR : IDLE_COLOR;
    if (strength == 0.0f) {
        _suggested = false;
        showLook(base, _selected ? 1.0f : 0.5f);
    } else {
        _suggested = true;
        showLook(CommonUtil::mixColors(base, SUGGEST_COLOR, strength), 0.5f);
    }
}

ChordItem::Look ChordItem::look() const
{
    return { _box.color(), _box.emission(), _selected, _suggested };
}

void ChordItem::showLook(const QColor& color, float emission)
{
    QColor shown = color;
    _box.color(shown);
    _box.emission(emission);
}

void ChordItem::drawComponent()
{
    _text.drawObject();
    _box.drawObject();
}
