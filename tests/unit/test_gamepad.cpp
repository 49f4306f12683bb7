// A gamepad read as a joystick through SDL's mapping, in the numbering of a common pad's
// joystick: a software pad stands in for a real one.
#include <algorithm>

#include "TestSupport.h"
#include "platform/Platform_Input.h"
#include "platform/Platform_Window.h"

TEST(Gamepad, ReadAsAJoystickThroughItsMapping) {
    ASSERT_TRUE(Platform::VideoStart(true));
    const int32_t pad = Platform::AttachVirtualGamepad();
    if (pad != 0) GTEST_SKIP() << "a joystick is attached to this machine, or no software pad can be made";
    // SDL's numbering: buttons A 0, B 1, Start 6, left shoulder 9, up 11, right 14; axes left
    // x 0, right y 3, left trigger 4.
    for (int32_t button : {0, 6, 9, 11, 14}) Platform::SetVirtualGamepadButton(pad, button, true);
    Platform::SetVirtualGamepadAxis(pad, 0, 32767);
    Platform::SetVirtualGamepadAxis(pad, 3, -32768);
    Platform::SetVirtualGamepadAxis(pad, 4, 32767);

    Platform::RJoystickCaps caps;
    ASSERT_TRUE(Platform::JoystickCaps(1, caps));
    EXPECT_EQ(caps.axes, 5);
    EXPECT_EQ(caps.buttons, 10);
    EXPECT_TRUE(caps.hasPov);
    Platform::RJoystickPosition p;
    ASSERT_TRUE(Platform::JoystickPosition(1, p));
    EXPECT_EQ(p.axes[0], 65535u);  // left stick right
    EXPECT_EQ(p.axes[1], 32768u);
    EXPECT_EQ(p.axes[2], 65535u);  // the left trigger
    EXPECT_EQ(p.axes[3], 0u);      // right stick up
    EXPECT_EQ(p.buttons, (1u << 0) | (1u << 7) | (1u << 4));  // A, Start, the left shoulder
    EXPECT_EQ(p.pov, 4500u);       // up and right on the cross

    // Its events come once each, as the joystick's: none of the raw device's numbering.
    std::vector<RInputEvent> events;
    Platform::PollInput(events);
    Platform::SetVirtualGamepadButton(pad, 1, true);
    Platform::SetVirtualGamepadAxis(pad, 0, -32768);
    events.clear();
    Platform::JoystickPosition(1, p);  // reads the device, which queues its events
    Platform::PollInput(events);
    const auto count = [&](EInputEventKind kind, int32_t b) {
        return std::count_if(events.begin(), events.end(), [&](const RInputEvent& e) {
            return e.kind == kind && e.a == 1 && e.b == b;
        });
    };
    EXPECT_EQ(count(EInputEventKind::kJoystickButtonDown, 2), 1);  // B
    EXPECT_EQ(count(EInputEventKind::kJoystickAxis, 0), 1);
    for (const RInputEvent& e : events) {
        if (e.kind == EInputEventKind::kJoystickButtonDown) {
            EXPECT_EQ(e.b, 2);
        }
    }
}
