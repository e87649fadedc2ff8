#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxSlidingObject.h"
#include "stat/PadStatsListener.h"

#include <QColor>

#include <array>

class PadStatistics;

// The transition table of the statistics as a 7 x 7 grid of boxes: one column per earlier root,
// one row per later root (the first degree at the top), shaded dark to white by rank within the
// column and extruded by count, with the degrees I to VII under the columns ("from") and beside
// the rows ("to"). Slides in from the left for play mode and out for edit mode.
// [GUI] only: the statistics tell it of a change when the GUI thread has drained the counted hits
// (the counts themselves are the MIDI side's atomics). updateData computes the look and raises
// changed(); the frame takes it into the boxes when it is prepared (takeData).
class PadStatBoxPlot : public GfxSlidingObject, public PadStatsListener {
public:
    static const QColor MIN_COLOR;
    static const QColor MAX_COLOR;

    explicit PadStatBoxPlot(PadStatistics& statistics);
    ~PadStatBoxPlot() override = default;

    void initialize();
    void updateData();
    void handleChange() override;

    void enableDepth(bool on);
    bool isDepthEnabled() const { return _depthEnabled; }
    PadStatistics& statistics() { return _statistics; }

    // The latest computed colours and depths into the boxes. Each frame calls it before anything
    // is drawn.
    void takeData();
    // Box k = 7 x to + from, as drawn.
    const GfxBoxObject& box(unsigned int k) const { return _boxes[k]; }
    // The degree under column i, beside row i; the two captions (measuring a text needs it
    // mutable).
    GfxFtStringObject& columnLabel(unsigned int i) { return _columnLabels[i]; }
    GfxFtStringObject& rowLabel(unsigned int i) { return _rowLabels[i]; }
    GfxFtStringObject& fromCaption() { return _fromCaption; }
    GfxFtStringObject& toCaption() { return _toCaption; }

protected:
    void prepareFrame() override;
    void drawComponent() override;

private:
    // What updateData computed, waiting for the next frame.
    struct Look {
        std::array<QColor, 49> color;
        std::array<float, 49> depth;
    };

    PadStatistics& _statistics;
    std::array<GfxBoxObject, 49> _boxes;
    std::array<GfxFtStringObject, 7> _columnLabels;
    std::array<GfxFtStringObject, 7> _rowLabels;
    GfxFtStringObject _fromCaption;
    GfxFtStringObject _toCaption;
    bool _depthEnabled;
    Look _look;
    bool _lookChanged;
};
