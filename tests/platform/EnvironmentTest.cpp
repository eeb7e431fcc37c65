// The environment as the program reads it: whether the windowing library is told where to show
// windows, before anything of it is made.
#include <gtest/gtest.h>

#include "platform/Environment.h"

namespace {

// Every working platform is kept: a platform set on purpose is taken as it stands (the tests'
// offscreen among them), and either display alone will do; an empty value is none.
TEST(Environment, ADisplayIsNamedByThePlatformOrEitherDisplayVariable) {
    struct Case {
        std::vector<std::string> block;
        bool named;
    };
    const std::vector<Case> cases{
        {{}, false},
        {{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, false},
        {{"HOME=/root", "XDG_SESSION_TYPE=wayland"}, false},
        {{"DISPLAY=:0"}, true},
        {{"WAYLAND_DISPLAY=wayland-0"}, true},
        {{"QT_QPA_PLATFORM=offscreen"}, true},
        {{"QT_QPA_PLATFORM=minimal", "DISPLAY="}, true},
        {{"QT_QPA_PLATFORM=vnc:size=800x600"}, true},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& entry : c.block) label += entry + " ";
        SCOPED_TRACE(label);
        platform::SetEnvironmentBlockForTesting(c.block);
        EXPECT_EQ(platform::DisplayNamed(), c.named);
    }
    platform::SetEnvironmentBlockForTesting(std::nullopt);
}

}  // namespace
