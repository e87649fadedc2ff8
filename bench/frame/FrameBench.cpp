// Frame benchmark: the CPU time of one frame of the full scene as start-up builds it (pad grid
// with chords, held and suggested pads, chord selector, key label, statistics box plot,
// suggestion label) in the real scene view at 800 x 600, twice: the scene drawn into the view's
// back buffer and finished, and the whole repaint the timer makes (the same plus the swap that
// shows it in the window). Prints the median and 90th percentile of the process CPU time
// (every thread, so Mesa's rasterising threads count) and of the wall time, in edit mode (the
// selector shown) and in play mode (the box plot shown), for the program's own choice of
// samples, for four samples, and without culling back faces.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/pallomex_frame_bench [frames [texts]]
//
// texts: how many extra texts to add (none by default).
#include "app/GLWidget.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "key/gfx/KeyStateLabel.h"
#include "midi/MidiEngine.h"
#include "midi/MidiEvent.h"
#include "music/Chord.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const std::size_t i
        = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[i];
}

const int WARM_UP = 30;

struct Mark {
    double cpu = cpuMs();
    double wall = wallMs();
};

struct Timings {
    std::vector<double> cpu;
    std::vector<double> wall;

    void add(const Mark& from, const Mark& to)
    {
        cpu.push_back(to.cpu - from.cpu);
        wall.push_back(to.wall - from.wall);
    }

    void print(const std::string& what) const
    {
        std::printf("  %-52s %9.2f ms %7.2f ms %10.2f ms %8.2f ms\n", what.c_str(),
            percentile(cpu, 0.5), percentile(cpu, 0.9), percentile(wall, 0.5),
            percentile(wall, 0.9));
    }
};

// The scene view with one frame drawn on demand into its back buffer, without the swap that
// follows a repaint.
class BenchView : public GLWidget {
public:
    // A repaint as the timer's tick makes it, composition included, finished.
    void repaintFrame()
    {
        repaint();
        QCoreApplication::processEvents();
        makeCurrent();
        glFinish();
        doneCurrent();
    }

    void drawFrame()
    {
        makeCurrent();
        paintGL();
        glFinish();
        doneCurrent();
    }
};

struct Setting {
    std::string name;
    int samples;
    bool cull;
    bool play;
};

// One view per setting, on the same scene objects (the contexts share their glyph lists).
// Returns false when the view could not draw every frame.
struct Scene {
    std::vector<GfxObject*> objects;
    ChordSelector* selector;
    PadStatBoxPlot* boxPlot;
};

bool measure(const Setting& setting, const Scene& scene, int frames)
{
    BenchView view;
    QSurfaceFormat format = GLWidget::contextFormat();
    format.setSamples(setting.samples);
    view.setFormat(format);
    for (GfxObject* object : scene.objects)
        view.addGfxObject(object);
    GfxObject::cullBackFaces(setting.cull);
    if (setting.play) {
        scene.selector->hide();
        scene.boxPlot->show();
    } else {
        scene.selector->show();
        scene.boxPlot->hide();
    }

    view.resize(800, 600);
    view.show();
    QElapsedTimer exposed;
    exposed.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()
               && view.sceneWindow()->isExposed())
        && exposed.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (view.width() != 800 || view.height() != 600) {
        std::fprintf(stderr, "The view is %dx%d, not 800x600\n", view.width(), view.height());
        return false;
    }

    Timings drawn;
    Timings window;
    Timings pulse;
    const unsigned long framesBefore = view.frameCount();
    for (int i = 0; i < frames + WARM_UP; ++i) {
        Mark scene0;
        view.redrawWhole();
        view.drawFrame();
        Mark repaint0;
        view.redrawWhole();
        view.repaintFrame();
        Mark end;
        if (i >= WARM_UP) {
            drawn.add(scene0, repaint0);
            window.add(repaint0, end);
        }
    }
    if (view.frameCount() - framesBefore != 2ul * (frames + WARM_UP)) {
        std::fprintf(stderr, "Only %lu of %d frames were drawn\n", view.frameCount() - framesBefore,
            2 * (frames + WARM_UP));
        return false;
    }
    // The tick's repaint while the held pads pulse: only their footprints are drawn.
    const unsigned long partialBefore = view.partialFrameCount();
    for (int i = 0; i < frames + WARM_UP; ++i) {
        Mark repaint0;
        view.repaintFrame();
        Mark end;
        if (i >= WARM_UP)
            pulse.add(repaint0, end);
    }
    if (view.partialFrameCount() - partialBefore != static_cast<unsigned long>(frames + WARM_UP)) {
        std::fprintf(stderr, "Only %lu of %d pulse frames were partial\n",
            view.partialFrameCount() - partialBefore, frames + WARM_UP);
        return false;
    }
    const std::string name = setting.name + ", " + std::to_string(setting.samples) + " samples";
    drawn.print(name + ": scene");
    window.print(name + ": whole repaint");
    pulse.print(name + ": repaint, held pads pulsing");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "No X display: run under Xvfb, e.g. xvfb-run -a %s\n", argv[0]);
        return 2;
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // The program's choice, unless LP_NUM_THREADS is given.
    GLWidget::chooseSoftwareThreads();
    QSurfaceFormat::setDefaultFormat(GLWidget::contextFormat());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 150;
    const int extraTexts = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;

    // The scene as start-up builds it, in its draw order. The engine opens no port: the frame,
    // not MIDI, is measured.
    MidiEngine engine;
    PadController padController(engine);
    Scene scene;
    scene.objects.push_back(&padController.padControllerObject());
    ChordSelector chordSelector(engine, padController.remapper());
    chordSelector.translate(80.0f, 0.0f, 0.0f);
    scene.objects.push_back(&chordSelector);
    scene.selector = &chordSelector;
    KeyStateLabel keyLabel;
    keyLabel.translate(-55.0f, 65.0f, 0.0f);
    scene.objects.push_back(&keyLabel);
    keyLabel.updateText();
    PadStatistics statistics;
    padController.remapper().countInto(&statistics);
    PadStatBoxPlot boxPlot(statistics);
    boxPlot.translate(-95.0f, -40.0f, 0.0f);
    scene.objects.push_back(&boxPlot);
    scene.boxPlot = &boxPlot;
    ChordSuggestor suggestor(
        padController.remapper(), padController.padControllerObject(), chordSelector, statistics);
    padController.remapper().addPadEventListener(&suggestor);
    std::string suggestText = "Suggest Mode: Tonal";
    GfxFtStringObject suggestLabel(suggestText, "fonts/FreeSans.ttf");
    suggestLabel.setFontSize(7);
    suggestLabel.translate(-55.0f, -70.0f, 0.0f);
    scene.objects.push_back(&suggestLabel);

    std::vector<std::unique_ptr<GfxFtStringObject>> texts;
    for (int i = 0; i < extraTexts; ++i) {
        std::string text = "Text " + std::to_string(i);
        auto object = std::make_unique<GfxFtStringObject>(text, "fonts/FreeSans.ttf");
        object->setFontSize(4);
        object->translate(-78.0f + 16.0f * (i % 10), -75.0f + 15.0f * (i / 10), 4.0f);
        scene.objects.push_back(object.get());
        texts.push_back(std::move(object));
    }

    const unsigned int degrees[] = { 1, 3, 5, 7 };
    for (int pad = 0; pad < 16; ++pad) {
        Chord chord;
        for (unsigned int d : degrees)
            chord.addScaleValue(d + static_cast<unsigned int>(pad % 7));
        chord.label() = "Chord " + std::to_string(pad);
        chord.octave(3 + pad % 3);
        padController.addChord(chord);
    }
    const auto send = [&](unsigned int pad, int status) {
        padController.remapper().pushPad(pad, status == 0x90, 100);
    };
    // Transitions for the box plot, counted in play mode; then held pads pulse on every frame
    // and one more fades.
    KeyState::INSTANCE()->playMode(true);
    for (unsigned int pad : { 0u, 4u, 1u, 5u, 2u, 6u, 0u, 3u, 1u }) {
        send(pad, 0x90);
        send(pad, 0x80);
    }
    KeyState::INSTANCE()->playMode(false);
    for (unsigned int pad : { 0u, 5u, 10u, 15u, 3u })
        send(pad, 0x90);
    send(3, 0x80);

    const int chosen = GLWidget::sceneSamples();
    std::printf("One frame of the full scene at 800x600 (pad grid with 16 chords and 4 held pads, "
                "chord selector or box plot, key label, suggestion label, %d extra texts), %d "
                "frames, %s, LP_NUM_THREADS=%s\n",
        extraTexts, frames, GLWidget::rendererName().toLocal8Bit().constData(),
        std::getenv("LP_NUM_THREADS"));
    std::printf("%-54s CPU median   CPU p90   wall median   wall p90\n", "");
    const Setting settings[] = {
        { "edit, choice", chosen, true, false },
        { "edit, four", 4, true, false },
        { "edit, choice, back faces drawn", chosen, false, false },
        { "play, choice", chosen, true, true },
        { "play, four", 4, true, true },
    };
    for (const Setting& s : settings)
        if (!measure(s, scene, frames))
            return 1;
    std::printf("(CPU time counts every thread of the process, Mesa's too; target: whole repaint "
                "CPU median <= 10 ms)\n");
    return 0;
}
