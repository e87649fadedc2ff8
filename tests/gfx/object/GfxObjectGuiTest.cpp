#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"

#include "GlTest.h"
#include "util/ResourceLocator.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A parent that draws its children in its own frame, as the scene's composites do.
class Group : public GfxObject {
public:
    std::vector<GfxObject*> children;

protected:
    void drawComponent() override
    {
        for (GfxObject* child : children)
            child->drawObject();
    }
};

int countLit(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += (image.pixel(x, y) & 0xffffff) != 0;
    return lit;
}

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

using GfxObjectGuiTest = GlTest;

} // namespace

TEST_F(GfxObjectGuiTest, emptyFrameIsBlack)
{
    scene().beginFrame();
    EXPECT_EQ(countLit(scene().image()), 0);
}

// 160 units span 600 pixels: a unit cube covers about 3.75 x 3.75 pixels from the origin up and
// right, and nothing below or left of it.
TEST_F(GfxObjectGuiTest, unitBoxCoversOriginToOne)
{
    GfxBoxObject box(1, 1, 1);
    box.emission(1.0f);
    scene().beginFrame();
    box.drawObject();
    EXPECT_EQ(scene().pixelAt(0.5f, 0.5f, 1), rgb(255, 255, 255));
    for (auto [x, y] :
        { std::pair { -0.5f, 0.5f }, { 0.5f, -0.5f }, { 1.5f, 0.5f }, { 0.5f, 1.5f } })
        EXPECT_EQ(scene().pixelAt(x, y, 1), rgb(0, 0, 0)) << x << "," << y;
    const int lit = countLit(scene().image());
    EXPECT_GE(lit, 9);
    EXPECT_LE(lit, 25);
}

TEST_F(GfxObjectGuiTest, boxIsPlacedTurnedAndAnchoredAtItsCorner)
{
    GfxBoxObject box(40, 20, 5);
    box.emission(1.0f);
    box.specular(0.0f);
    box.color(0, 0, 255, 255);
    box.translate(-10, 0, 0);
    scene().beginFrame();
    box.drawObject();
    EXPECT_EQ(scene().pixelAt(25, 10, 5), rgb(0, 0, 255));
    EXPECT_EQ(scene().pixelAt(-15, 10, 5), rgb(0, 0, 0));
    // A quarter turn about z stands the box up along y, to the left of its anchor.
    box.rotate(0, 0, 90);
    scene().beginFrame();
    box.drawObject();
    EXPECT_EQ(scene().pixelAt(25, 10, 5), rgb(0, 0, 0));
    EXPECT_EQ(scene().pixelAt(-20, 30, 5), rgb(0, 0, 255));
}

TEST_F(GfxObjectGuiTest, hiddenParentDrawsNothingChildrenIncluded)
{
    GfxBoxObject child(30, 30, 30);
    child.emission(1.0f);
    GfxFtStringObject text("fonts/FreeSans.ttf");
    text.setText("hidden");
    text.setFontSize(20);
    Group parent;
    parent.children = { &child, &text };

    scene().beginFrame();
    parent.drawObject();
    ASSERT_GT(countLit(scene().image()), 1000);

    parent.visible(false);
    scene().beginFrame();
    parent.drawObject();
    EXPECT_EQ(countLit(scene().image()), 0);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

// Emission 1.0 saturates the lit colour to the object's own colour whether the light is on or
// off; without emission the same face is darker and depends on the light.
TEST_F(GfxObjectGuiTest, fullEmissionShowsTheExactColourRegardlessOfLight)
{
    GfxBoxObject box(20, 20, 20);
    box.color(255, 0, 0, 255);
    box.specular(0.0f);
    box.translate(-10, -10, 0);
    struct Case {
        bool light;
        float emission;
    };
    std::vector<QColor> unlit;
    for (Case c :
        { Case { true, 1.0f }, Case { false, 1.0f }, Case { true, 0.0f }, Case { false, 0.0f } }) {
        box.emission(c.emission);
        scene().beginFrame();
        if (c.light)
            glEnable(GL_LIGHT0);
        else
            glDisable(GL_LIGHT0);
        box.drawObject();
        const QColor shown = scene().pixelAt(0, 0, 20);
        if (c.emission > 0)
            EXPECT_EQ(shown, rgb(255, 0, 0)) << "light " << c.light;
        else
            unlit.push_back(shown);
    }
    glEnable(GL_LIGHT0);
    ASSERT_EQ(unlit.size(), 2u);
    EXPECT_LT(unlit[0].red(), 250);
    EXPECT_GT(unlit[0].red(), unlit[1].red());
    EXPECT_EQ(unlit[1], rgb(51, 0, 0));
}

// A translucent colour blends over what is behind, also where opaque objects draw without
// blending; there they look as they do with it (no polygon smoothing on this renderer), lit and
// turned, texts too.
TEST_F(GfxObjectGuiTest, translucentColourBlendsOverWhatIsBehind)
{
    QImage opaque[2];
    for (bool blendOpaque : { true, false }) {
        SCOPED_TRACE(blendOpaque ? "opaque objects blend" : "opaque objects do not blend");
        GfxObject::blendOpaque(blendOpaque);
        GfxBoxObject back(40, 40, 1);
        back.translate(-20, -20, -10);
        back.color(0, 0, 255, 255);
        back.emission(1.0f);
        back.specular(0.0f);
        GfxBoxObject front(20, 20, 1);
        front.translate(-10, -10, 0);
        front.color(255, 0, 0, 128);
        front.emission(1.0f);
        front.specular(0.0f);
        scene().beginFrame();
        back.drawObject();
        front.drawObject();
        const QColor over = scene().pixelAt(0, 0, 1);
        EXPECT_NEAR(over.red(), 128, 1);
        EXPECT_EQ(over.green(), 0);
        EXPECT_NEAR(over.blue(), 127, 1);
        EXPECT_EQ(scene().pixelAt(15, 15, -9), rgb(0, 0, 255));

        GfxBoxObject box(30, 20, 10);
        box.translate(-40, -30, 0);
        box.rotate(30.0f, 20.0f, 0.0f);
        GfxFtStringObject text("fonts/FreeSans.ttf");
        text.setText("Mode: Major");
        text.setFontSize(12);
        text.translate(0, 10, 0);
        text.rotate(-25.0f, 15.0f, 0.0f);
        scene().beginFrame();
        box.drawObject();
        text.drawObject();
        opaque[blendOpaque ? 0 : 1] = scene().image();
    }
    GfxObject::blendOpaque(true);
    EXPECT_GT(countLit(opaque[0]), 2000);
    EXPECT_TRUE(opaque[0] == opaque[1]);
}

// The text stands on its baseline at the origin, glyphs from z = 0 to the depth; a text measured
// before any context existed still draws.
TEST_F(GfxObjectGuiTest, textDrawsWhereItsBoxSays)
{
    GfxFtStringObject text("fonts/FreeSans.ttf");
    text.setText("HH");
    text.setFontSize(40);
    const float w = text.width();
    const float h = text.height();
    text.emission(1.0f);
    text.setDepth(2.0f);
    text.translate(-30, -20, 0);
    scene().beginFrame();
    text.drawObject();
    // The left stem of the first H, the bar's gap above it, and outside the box.
    EXPECT_EQ(scene().pixelAt(-30 + 0.08f * w, -20 + 0.5f * h, 2), rgb(255, 255, 255));
    EXPECT_EQ(scene().pixelAt(-30 + 0.25f * w, -20 + 0.85f * h, 2), rgb(0, 0, 0));
    EXPECT_EQ(scene().pixelAt(-30 + w + 8, -20 + 0.5f * h, 2), rgb(0, 0, 0));
    EXPECT_EQ(scene().pixelAt(-33, -20 + 0.5f * h, 2), rgb(0, 0, 0));
}

TEST_F(GfxObjectGuiTest, textMeasuredBeforeAnyContextStillDraws)
{
    GlScene* current = &scene();
    QOpenGLContext::currentContext()->doneCurrent();
    GfxFtStringObject text("fonts/FreeSans.ttf");
    text.setFontSize(30);
    text.setText("I");
    ASSERT_GT(text.height(), 10.0f);
    text.emission(1.0f);
    current->beginFrame();
    text.drawObject();
    EXPECT_GT(countLit(current->image()), 100);
}

// A child learns its parent when the parent draws it; from then on a change of the child, on any
// thread, raises every object above it up to the top of the scene, which the scene view asks. A
// draw brings the drawn objects to rest.
TEST_F(GfxObjectGuiTest, aChildsChangeReachesTheObjectsThatDrewIt)
{
    GfxBoxObject leaf(10, 10, 10);
    Group middle;
    middle.children = { &leaf };
    Group top;
    top.children = { &middle };
    Group other;
    const auto atRest = [&] { return !top.changed() && !middle.changed() && !leaf.changed(); };

    scene().beginFrame();
    top.drawObject();
    other.drawObject();
    ASSERT_TRUE(atRest());

    std::thread input([&] { leaf.markChanged(); });
    input.join();
    EXPECT_TRUE(leaf.changed());
    EXPECT_TRUE(middle.changed());
    EXPECT_TRUE(top.changed());
    EXPECT_FALSE(other.changed());
    top.drawObject();
    EXPECT_TRUE(atRest());

    // A setter of the child on the GUI thread takes the same road.
    leaf.color(1, 2, 3, 255);
    EXPECT_TRUE(top.changed());
    top.drawObject();
    EXPECT_TRUE(atRest());

    // Drawn by another parent, it reports there.
    other.children = { &leaf };
    other.drawObject();
    leaf.visible(false);
    EXPECT_TRUE(other.changed());
    EXPECT_FALSE(top.changed());
}

namespace {

// Moves on by itself for a given number of frames.
class Countdown : public GfxBoxObject {
public:
    explicit Countdown(int frames)
        : GfxBoxObject(10, 10, 10)
        , _left(frames)
    {
    }
    bool animating() const override { return _left > 0; }
    int left() const { return _left; }

protected:
    void drawComponent() override
    {
        if (_left > 0)
            --_left;
        GfxBoxObject::drawComponent();
    }

private:
    int _left;
};

} // namespace

// An animating object stays changed() after its draw, so that the next tick draws again, exactly
// until it says it has stopped; a hidden one waits, and goes on when shown.
TEST_F(GfxObjectGuiTest, anAnimatingObjectAsksForFramesUntilItStops)
{
    Countdown moving(5);
    Group top;
    top.children = { &moving };
    int frames = 0;
    while (top.changed() && frames < 50) {
        scene().beginFrame();
        top.drawObject();
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(moving.left(), 0);

    Countdown paused(3);
    top.children = { &paused };
    top.markChanged();
    scene().beginFrame();
    top.drawObject();
    EXPECT_EQ(paused.left(), 2);
    paused.visible(false);
    top.drawObject();
    EXPECT_FALSE(top.changed()) << "a hidden object does not animate";
    EXPECT_EQ(paused.left(), 2);
    paused.visible(true);
    EXPECT_TRUE(top.changed());
    top.drawObject();
    EXPECT_EQ(paused.left(), 1);
    EXPECT_TRUE(top.changed());
}

// FTGL dereferences the face of a font that did not open; such a text draws and measures nothing
// and its setters are harmless, beside a text whose font opens.
TEST_F(GfxObjectGuiTest, textOnAFontThatDoesNotOpenDrawsAndMeasuresNothing)
{
    struct Case {
        const char* font;
        bool draws;
    };
    for (Case c : { Case { "fonts/NoSuchFont.ttf", false },
             Case { "/nonexistent/FreeSans.ttf", false }, Case { "fonts/FreeSans.ttf", true } }) {
        SCOPED_TRACE(c.font);
        std::string words("no font");
        GfxFtStringObject text(words, c.font);
        text.setFontSize(20);
        text.setDepth(2.0f);
        text.translate(-30, 0, 0);
        EXPECT_EQ(text.width() > 0.0f, c.draws);
        EXPECT_EQ(text.height() > 0.0f, c.draws);
        scene().beginFrame();
        text.drawObject();
        EXPECT_EQ(countLit(scene().image()) > 100, c.draws);
    }
}

namespace {

// The same text drawn with FTGL's own extruded glyphs, placed as GfxFtStringObject places its
// glyphs.
class FtglText : public GfxObject {
public:
    FtglText(const char* text, unsigned int size, float depth)
        : _text(text)
        , _font(ResourceLocator::path("fonts/FreeSans.ttf").c_str())
        , _depth(depth)
    {
        _font.CharMap(FT_ENCODING_UNICODE);
        _font.FaceSize(size, 72);
        _font.Depth(depth);
    }

protected:
    void drawComponent() override
    {
        // Culled as the text culls its glyphs' back faces.
        glTranslatef(0.0f, 0.0f, _depth);
        glEnable(GL_CULL_FACE);
        _font.Render(_text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
        glDisable(GL_CULL_FACE);
    }

private:
    std::string _text;
    FTExtrudeFont _font;
    float _depth;
};

// Pixels lit in one image and black in the other, and the mean difference of grey where both
// are lit.
struct Difference {
    int onlyOne = 0;
    int both = 0;
    double meanGrey = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int ga = qGray(a.pixel(x, y)), gb = qGray(b.pixel(x, y));
            if ((ga > 0) != (gb > 0))
                ++d.onlyOne;
            else if (ga > 0) {
                ++d.both;
                d.meanGrey += std::abs(ga - gb);
            }
        }
    d.meanGrey /= std::max(1, d.both);
    return d;
}

} // namespace

// The text's own glyphs cover what FTGL's glyphs cover, to a few edge pixels, face on, tilted
// back so that the walls show, and from behind; face on, the light falls on their faces alike.
// (Tilted, FTGL's walls stay as dark with the light above as below them, the text's own take the
// light as the faces of a solid do: that is left out here.)
TEST_F(GfxObjectGuiTest, textLooksAsFtglsOwnExtrudedText)
{
    struct Case {
        const char* name;
        float turn; // about y
        float tilt; // about x
        float emission;
        double greyWithin; // mean difference where both are lit; < 0: not compared
    };
    // Face on and lit, the walls of the glyphs left of the eye show an edge of a pixel or so.
    for (Case c :
        { Case { "face on", 0.0f, 0.0f, 1.0f, 1.0 }, Case { "face on, lit", 0.0f, 0.0f, 0.0f, 8.0 },
            Case { "tilted, lit", 0.0f, 55.0f, 0.0f, -1.0 },
            Case { "from behind", 180.0f, 0.0f, 1.0f, 1.0 } }) {
        SCOPED_TRACE(c.name);
        std::string words("Key: C Mode: Major");
        GfxFtStringObject ours(words, "fonts/FreeSans.ttf");
        ours.setFontSize(12);
        ours.setDepth(3.0f);
        FtglText theirs(words.c_str(), 12, 3.0f);
        QImage images[2];
        GfxObject* objects[] = { &ours, &theirs };
        for (int i = 0; i < 2; ++i) {
            objects[i]->translate(c.turn == 0.0f ? -60.0f : 60.0f, -5, 0);
            objects[i]->rotate(c.turn, c.tilt, 0.0f);
            objects[i]->emission(c.emission);
            scene().beginFrame();
            objects[i]->drawObject();
            images[i] = scene().image();
        }
        const int lit = countLit(images[1]);
        ASSERT_GT(lit, 2000);
        const Difference d = difference(images[0], images[1]);
        EXPECT_LT(d.onlyOne, lit / 50) << "of " << lit << " lit";
        if (c.greyWithin >= 0) {
            EXPECT_LT(d.meanGrey, c.greyWithin);
        }
    }
}
