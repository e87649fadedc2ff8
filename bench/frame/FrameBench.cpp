// Frame benchmark: the CPU time of one frame of the full scene (pad grid with chords and lit
// pads, key label, 50 extra texts standing in for the chord selector and the box plot) in the
// real scene view at 800 x 600, twice: the scene drawn into the view's framebuffer and finished,
// and the whole repaint the timer makes (the same plus Qt's composition onto the window). Prints
// the median and 90th percentile of the process CPU time (every thread, so Mesa's rasterising
// threads count) and of the wall time, for the program's own choice of samples, for four
// samples, and without culling the texts' back faces.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/pallomex_frame_bench [frames [texts]]
//
// texts: how many extra texts (50 by default; 0 gives the program's own scene).
#include "app/GLWidget.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyStateLabel.h"
#include "midi/MidiEngine.h"
#include "midi/MidiEvent.h"
#include "music/Chord.h"
#include "pad/midi/MidiRemapper.h"
#include "pad/midi/PadController.h"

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

// The scene view with one frame drawn on demand into its own framebuffer, without the window's
// composition that follows a repaint.
class BenchView : public GLWidget {
public:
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
};

// One view per setting, on the same scene objects (the contexts share their glyph lists).
// Returns false when the view could not draw every frame.
bool measure(const Setting& setting, const std::vector<GfxObject*>& objects, int frames)
{
    BenchView view;
    QSurfaceFormat format = GLWidget::contextFormat();
    format.setSamples(setting.samples);
    view.setFormat(format);
    for (GfxObject* object : objects)
        view.addGfxObject(object);
    GfxFtStringObject::cullBackFaces(setting.cull);

    view.resize(800, 600);
    view.show();
    QElapsedTimer exposed;
    exposed.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && exposed.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (view.width() != 800 || view.height() != 600) {
        std::fprintf(stderr, "The view is %dx%d, not 800x600\n", view.width(), view.height());
        return false;
    }

    Timings scene;
    Timings window;
    const unsigned long framesBefore = view.frameCount();
    for (int i = 0; i < frames + WARM_UP; ++i) {
        Mark scene0;
        view.drawFrame();
        Mark repaint0;
        view.repaint();
        QCoreApplication::processEvents();
        view.makeCurrent();
        glFinish();
        view.doneCurrent();
        Mark end;
        if (i >= WARM_UP) {
            scene.add(scene0, repaint0);
            window.add(repaint0, end);
        }
    }
    if (view.frameCount() - framesBefore != 2ul * (frames + WARM_UP)) {
        std::fprintf(stderr, "Only %lu of %d frames were drawn\n", view.frameCount() - framesBefore,
            2 * (frames + WARM_UP));
        return false;
    }
    const std::string name = setting.name + ", " + std::to_string(setting.samples) + " samples";
    scene.print(name + ": scene");
    window.print(name + ": whole repaint");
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
    QSurfaceFormat::setDefaultFormat(GLWidget::contextFormat());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int extraTexts = argc > 2 ? std::max(0, std::atoi(argv[2])) : 50;

    // The engine opens no port: the frame, not MIDI, is measured.
    MidiEngine engine;
    PadController padController(engine);
    std::vector<GfxObject*> objects { &padController.padControllerObject() };

    KeyStateLabel keyLabel;
    keyLabel.translate(-55.0f, 65.0f, 0.0f);
    objects.push_back(&keyLabel);
    keyLabel.updateText();

    std::vector<std::unique_ptr<GfxFtStringObject>> texts;
    for (int i = 0; i < extraTexts; ++i) {
        std::string text = "Text " + std::to_string(i);
        auto object = std::make_unique<GfxFtStringObject>(text, "fonts/FreeSans.ttf");
        object->setFontSize(4);
        object->translate(-78.0f + 16.0f * (i % 10), -75.0f + 15.0f * (i / 10), 4.0f);
        objects.push_back(object.get());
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
    // Held pads pulse on every frame; one more fades.
    for (unsigned int pad : { 0u, 5u, 10u, 15u, 3u }) {
        MidiEvent hit(0x90, 0, 100, 0.0);
        padController.remapper().sendPadMidi(pad, hit);
    }
    MidiEvent release(0x80, 0, 100, 0.0);
    padController.remapper().sendPadMidi(3, release);

    const int chosen = GLWidget::sceneSamples();
    std::printf(
        "One frame of the full scene at 800x600 (%zu scene objects: pad grid with 16 chords "
        "and 4 held pads, key label, %d texts), %d frames, %s\n",
        objects.size(), extraTexts, frames, GLWidget::rendererName().toLocal8Bit().constData());
    std::printf("%-54s CPU median   CPU p90   wall median   wall p90\n", "");
    const Setting settings[] = {
        { "choice", chosen, true },
        { "four", 4, true },
        { "choice, back faces drawn", chosen, false },
    };
    for (const Setting& s : settings)
        if (!measure(s, objects, frames))
            return 1;
    std::printf("(CPU time counts every thread of the process, Mesa's too; target: whole repaint "
                "CPU median <= 10 ms)\n");
    return 0;
}
