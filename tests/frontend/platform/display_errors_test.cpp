// The program's X error handler against a real X server (Xvfb), through a
// connection of this process: errors that do not say the program's window is
// gone are logged, the first eight of them, and passed over; none of them, nor
// a DestroyNotify, counts as the window's loss before a window is watched,
// whatever resource it names.
#include <gtest/gtest.h>

#include <string>

#include "frontend/platform/display_connection.h"
#include "frontend/platform/log.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/x_client.h"
#include "tests/frontend/support/x_server.h"

namespace {

TEST(display_errors, errors_not_of_the_window_are_logged_eight_at_most_and_passed_over) {
    const std::string xvfb = x_test::on_path("Xvfb");
    if (!x_client::available()) GTEST_SKIP() << "built without Xlib: the X error handler cannot be tested here";
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed: the X error handler cannot be tested here";
    temp_folder folder("fe_xerr");
    x_test::x_server server;
    if (!server.start(xvfb, folder / "xvfb.txt")) GTEST_SKIP() << "Xvfb could not start: " << server.why;
    const std::string log = folder / "log.txt";
    harness::in_child([&] {
        ASSERT_NE(log_open(log.c_str()), nullptr);
        display_watch_install();
        x_client::connection* c = x_client::open(server.display);
        ASSERT_NE(c, nullptr) << server.display;
        // No window is watched yet: resource 1, in an error and in a
        // DestroyNotify, is no window of the program's.
        x_client::map_through_the_process_handler(c, 1);
        EXPECT_FALSE(display_window_lost()) << "an error on resource 1 taken for the window's loss";
        display_watch_event(x_client::destroy_notify_event(1));
        EXPECT_FALSE(display_window_lost()) << "a DestroyNotify of resource 1 taken for the window's loss";
        // Nine errors more, ten in all, on ids of a client that is not there.
        for (unsigned long k = 1; k <= 9; k++) x_client::map_through_the_process_handler(c, 0x1ffffff0 + k);
        EXPECT_FALSE(display_window_lost());
        x_client::close(c);
        log_close();
        const std::string said = get(log);
        EXPECT_EQ(harness::count_of(said, "X error ignored: "), 8u) << said;
        EXPECT_TRUE(harness::contains(said, "X error ignored: BadWindow (invalid Window parameter) (request 8.0, "
                                            "resource 0x1)\n"))
            << said;
        EXPECT_TRUE(harness::contains(said, "resource 0x1ffffff7)\n")) << said;
        EXPECT_FALSE(harness::contains(said, "resource 0x1ffffff8)")) << said;
    });
}

}  // namespace
