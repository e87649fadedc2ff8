// Frame benchmark: the CPU time of one frame of the full scene (pad grid with chords and lit
// pads, key label, 100 extra texts) in the real scene view at 800 x 600. Prints the median and
// the 90th percentile of the process CPU time per frame (every thread, so Mesa's rasterising
// threads count) and of the wall time.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/pallomex_frame_bench [frames]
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

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "No X display: run under Xvfb, e.g. xvfb-run -a %s\n", argv[0]);
        return 2;
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    QSurfaceFormat::setDefaultFormat(GLWidget::sceneFormat());
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;

    // The engine opens no port: the frame, not MIDI, is measured.
    MidiEngine engine;
    PadController padController(engine);
    GLWidget view;
    view.addGfxObject(&padController.padControllerObject());

    KeyStateLabel keyLabel;
    keyLabel.translate(-55.0f, 65.0f, 0.0f);
    view.addGfxObject(&keyLabel);
    keyLabel.updateText();

    std::vector<std::unique_ptr<GfxFtStringObject>> texts;
    for (int i = 0; i < 100; ++i) {
        std::string text = "Text " + std::to_string(i);
        auto object = std::make_unique<GfxFtStringObject>(text, "fonts/FreeSans.ttf");
        object->setFontSize(4);
        object->translate(-78.0f + 16.0f * (i % 10), -75.0f + 15.0f * (i / 10), 4.0f);
        view.addGfxObject(object.get());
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

    view.resize(800, 600);
    view.show();
    QElapsedTimer exposed;
    exposed.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && exposed.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (view.width() != 800 || view.height() != 600) {
        std::fprintf(stderr, "The view is %dx%d, not 800x600\n", view.width(), view.height());
        return 1;
    }

    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i < frames + 30; ++i) {
        const double c0 = cpuMs();
        const double w0 = wallMs();
        view.repaint();
        view.makeCurrent();
        glFinish();
        view.doneCurrent();
        const double c1 = cpuMs();
        const double w1 = wallMs();
        if (i >= 30) {
            cpu.push_back(c1 - c0);
            wall.push_back(w1 - w0);
        }
    }

    const char* renderer = "?";
    view.makeCurrent();
    if (const GLubyte* name = glGetString(GL_RENDERER))
        renderer = reinterpret_cast<const char*>(name);
    std::printf("Frame of the full scene, 800x600, %d frames, %zu scene objects, renderer %s\n",
        frames, view.gfxObjects().size(), renderer);
    std::printf("  CPU time per frame:  median %.2f ms   p90 %.2f ms   (target <= 10 ms)\n",
        percentile(cpu, 0.5), percentile(cpu, 0.9));
    std::printf("  wall time per frame: median %.2f ms   p90 %.2f ms\n", percentile(wall, 0.5),
        percentile(wall, 0.9));
    view.doneCurrent();
    return 0;
}
