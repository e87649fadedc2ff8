/*
 * Builds a scene before each test body and turns a failed set-up into a skip or a failure.
 */
#include "GlTest.h"

#include <cstdlib>
#include <cstring>

void GlTest::SetUp()
{
    _scene = std::make_unique<GlScene>(800, 600);
    if (_scene->valid())
        return;
    const char* required = std::getenv("PALLOMEX_REQUIRE_SERVICES");
    const std::string reason = "OpenGL is not available: " + _scene->error().toStdString();
    // FAIL() returns from SetUp(), so the skip is not reached.
    if (required && std::strcmp(required, "1") == 0)
        FAIL() << reason;
    GTEST_SKIP() << reason;
}

void GlTest::TearDown()
{
    _scene.reset();
}
