#include "stat/gfx/PadStatBoxPlot.h"

#include "stat/PadStatistics.h"
#include "util/CommonUtil.h"

#include <algorithm>
#include <utility>

const QColor PadStatBoxPlot::MIN_COLOR(16, 16, 16, 255);
const QColor PadStatBoxPlot::MAX_COLOR(255, 255, 255, 255);

namespace {

const int boxSize = 4;
const int DEPTH = 10;

template <std::size_t... K>
std::array<GfxBoxObject, sizeof...(K)> unitBoxes(std::index_sequence<K...>)
{
    return { ((void)K, GfxBoxObject(1, 1, 1))... };
}

}

PadStatBoxPlot::PadStatBoxPlot(PadStatistics& statistics)
    : GfxSlidingObject(-50.0f)
    , _statistics(statistics)
    , _boxes(unitBoxes(std::make_index_sequence<49>()))
    , _depthEnabled(true)
    , _lookChanged(false)
{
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
        box.translate((boxSize + 0.5f) * from, (boxSize + 0.5f) * (6 - to), 0);
        QColor dark = MIN_COLOR;
        box.color(dark);
        _look.color[k] = MIN_COLOR;
        _look.depth[k] = box.depth();
    }
}

void PadStatBoxPlot::updateData()
{
    const std::array<std::uint32_t, 49> counts = _statistics.transitions();
    unsigned int max = *std::max_element(counts.begin(), counts.end());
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
            const float f = v[to] > 0 ? static_cast<float>(rank[to]) / 6.0f : 0.0f;
            _look.color[k] = CommonUtil::mixColors(MIN_COLOR, MAX_COLOR, f);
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
    updateData();
}

void PadStatBoxPlot::takeData()
{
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
    stepSlide();
}
