#pragma once

#include "GlScene.h"

#include <gtest/gtest.h>

#include <memory>

// A test case with a fresh 800 x 600 GlScene, made current before the test body runs. Skips
// when there is no OpenGL display, and fails instead when PALLOMEX_REQUIRE_SERVICES=1.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    GlScene& scene() { return *_scene; }

private:
    std::unique_ptr<GlScene> _scene;
};
