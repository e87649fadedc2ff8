#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxSlidingObject.h"
#include "stat/PadStatsListener.h"

#include <QColor>

#include <array>
#include <atomic>

class PadStatistics;

// The transition table of the statistics as a 7 x 7 grid of boxes: one column per earlier root,
// one row per later root (the first degree at the top), shaded dark to white by rank within the
// column and extruded by count. Slides in from the left for play mode and out for edit mode.
// Threads: handleChange and updateData run with the MIDI lock held on the thread that changed the
// statistics (pad-event path or GUI reset); they write only the published look. The GUI thread
// copies that look into the boxes under the lock when the frame is prepared (takeData) and draws
// without it; updateData raises changed() (lock-free) so that the next tick draws. enableDepth,
// show, hide, translate and drawing are GUI thread only.
class PadStatBoxPlot : public GfxSlidingObject, public PadStatsListener {
public:
    static const QColor MIN_COLOR;
    static const QColor MAX_COLOR;

    explicit PadStatBoxPlot(PadStatistics& statistics);
    ~PadStatBoxPlot() override = default;

    void initialize();
    // With the MIDI lock held.
    void updateData();
    void handleChange() override;

    // GUI thread; takes the lock.
    void enableDepth(bool on);
    bool isDepthEnabled() const { return _depthEnabled.load(std::memory_order_relaxed); }
    PadStatistics& statistics() { return _statistics; }

    // GUI thread: the latest computed colours and depths into the boxes, in one short critical
    // section. Each frame calls it before anything is drawn.
    void takeData();
    // Box k = 7 x to + from, as drawn.
    const GfxBoxObject& box(unsigned int k) const { return _boxes[k]; }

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
    std::atomic<bool> _depthEnabled;
    Look _look;
    bool _lookChanged;
};
