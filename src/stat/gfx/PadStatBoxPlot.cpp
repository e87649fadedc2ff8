/*
 * Draws the transition counts as a labelled grid of boxes. A change in the statistics reaches
 * handleChange, where updateData works out colours and depths into _look and sets _lookChanged;
 * prepareFrame later copies them into the boxes, and drawComponent draws whatever the boxes then
 * hold. Boxes, look and counts share the index 7 x to + from, so the three can be walked together.
 */
#include "stat/gfx/PadStatBoxPlot.h"

#include "stat/PadStatistics.h"
#include "util/CommonUtil.h"

#include <algorithm>
#include <string>
#include <utility>

const QColor PadStatBoxPlot::MIN_COLOR(16, 16, 16, 255);
const QColor PadStatBoxPlot::MAX_COLOR(255, 255, 255, 255);

namespace {

const int boxSize = 4;
const int DEPTH = 10;

template <std::size_t... K>
std::array<GfxBoxObject, sizeof...(K)> unitBoxes(std::index_sequence<K...>)
{
    // One constructor call per index; the index value itself is discarded and only sets the number
    // of elements.
    return { ((void)K, GfxBoxObject(1, 1, 1))... };
}

const char* const FONT_FILE = "fonts/FreeSans.ttf";

template <std::size_t... K>
std::array<GfxFtStringObject, sizeof...(K)> texts(std::index_sequence<K...>)
{
    return { ((void)K, GfxFtStringObject(FONT_FILE))... };
}

// The axes' texts: small, grey, glowing in their own colour whatever the light.
void setUpLabel(GfxFtStringObject& text, const std::string& content)
{
    text.setFontSize(3);
    text.setDepth(0.2f);
    text.color(150, 150, 150, 255);
    text.emission(1.0f);
    text.setText(content.c_str());
}

}

PadStatBoxPlot::PadStatBoxPlot(PadStatistics& statistics)
    : GfxSlidingObject(-50.0f)
    , _statistics(statistics)
    , _boxes(unitBoxes(std::make_index_sequence<49>()))
    , _columnLabels(texts(std::make_index_sequence<7>()))
    , _rowLabels(texts(std::make_index_sequence<7>()))
    , _fromCaption(FONT_FILE)
    , _toCaption(FONT_FILE)
    , _depthEnabled(true)
    , _lookChanged(false)
{
    // Boxes and look are filled before registering, so the first notification finds them ready.
    // The statistics keep the bare pointer, so the plot must live as long as they notify.
    initialize();
    _statistics.addListener(this);
}

void PadStatBoxPlot::initialize()
{
    for (unsigned int k = 0; k < 49; ++k) {
        const unsigned int from = k % 7;
        const unsigned int to = k / 7;
        GfxBoxObject& box = _boxes[k];
        box.width(boxSize);
        box.height(boxSize);
        // Rows are flipped because y grows upwards: to 0 lands at 27, the top, and to 6 at 0.
        box.translate((boxSize + 0.5f) * from, (boxSize + 0.5f) * (6 - to), 0);
        QColor dark = MIN_COLOR;
        box.color(dark);
        _look.color[k] = MIN_COLOR;
        _look.depth[k] = box.depth();
    }
    // I to VII under the columns, the earlier root; beside the rows, right-aligned, the later.
    // In front of the deepest box (twice DEPTH at most), which would hide them in perspective.
    const float step = boxSize + 0.5f;
    const float front = 2.0f * DEPTH + 1.0f;
    for (unsigned int i = 0; i < 7; ++i) {
        const std::string degree = CommonUtil::numToRoman(i + 1, false);
        // Size and text must be set before width() is asked, as the centring and right alignment
        // depend on it.
        setUpLabel(_columnLabels[i], degree);
        _columnLabels[i].translate(
            step * i + (boxSize - _columnLabels[i].width()) / 2.0f, -4.0f, front);
        setUpLabel(_rowLabels[i], degree);
        _rowLabels[i].translate(-1.5f - _rowLabels[i].width(), step * (6 - i) + 0.5f, front);
    }
    setUpLabel(_fromCaption, "from");
    _fromCaption.translate((7 * step - 0.5f - _fromCaption.width()) / 2.0f, -8.0f, front);
    setUpLabel(_toCaption, "to");
    _toCaption.translate(-1.5f - _toCaption.width(), 7 * step + 0.5f, front);
}

void PadStatBoxPlot::updateData()
{
    const std::array<std::uint32_t, 49> counts = _statistics.transitions();
    unsigned int max = *std::max_element(counts.begin(), counts.end());
    // An empty table would otherwise divide by zero in the depth below.
    if (max == 0)
        max = 1;
    const bool depth = isDepthEnabled();
    for (unsigned int from = 0; from < 7; ++from) {
        unsigned int v[7];
        unsigned int rank[7];
        for (unsigned int to = 0; to < 7; ++to)
            v[to] = counts[7 * to + from];
        CommonUtil::sortData(v, rank, 7);
        for (unsigned int to = 0; to < 7; ++to) {
            const unsigned int k = 7 * to + from;
            // Counts 0 0 3 1 0 0 5 rank as 0 1 5 4 2 3 6. Zeros are forced to the darkest shade
            // despite their ranks, while 1, 3 and 5 get 4/6, 5/6 and 1. Equal non-zero counts
            // differ in shade, the later row being brighter.
            const float f = v[to] > 0 ? static_cast<float>(rank[to]) / 6.0f : 0.0f;
            _look.color[k] = CommonUtil::mixColors(MIN_COLOR, MAX_COLOR, f);
            // The added 1 keeps a zero count visible as a thin box. With a maximum of 5 the depths
            // run from 2 to 12; a maximum of 1 gives the deepest box, 20.
            _look.depth[k] = depth ? static_cast<float>(v[to] + 1) / static_cast<float>(max)
                    * static_cast<float>(DEPTH)
                                   : 1.0f;
        }
    }
    _lookChanged = true;
    // The next tick draws the new look.
    markChanged();
}

void PadStatBoxPlot::handleChange()
{
    updateData();
}

void PadStatBoxPlot::enableDepth(bool on)
{
    _depthEnabled = on;
    // Recomputes at once, since the flag only takes effect through a new look.
    updateData();
}

void PadStatBoxPlot::takeData()
{
    // Frames without a new look leave the boxes as they are.
    if (!_lookChanged)
        return;
    _lookChanged = false;
    for (unsigned int k = 0; k < 49; ++k) {
        _boxes[k].color(_look.color[k]);
        _boxes[k].depth(_look.depth[k]);
    }
}

void PadStatBoxPlot::prepareFrame()
{
    takeData();
}

void PadStatBoxPlot::drawComponent()
{
    for (GfxBoxObject& box : _boxes)
        box.drawObject();
    for (unsigned int i = 0; i < 7; ++i) {
        _columnLabels[i].drawObject();
        _rowLabels[i].drawObject();
    }
    _fromCaption.drawObject();
    _toCaption.drawObject();
    // The slide moves on after the drawing, so that boxes and labels of one frame share a
    // position.
    stepSlide();
}
